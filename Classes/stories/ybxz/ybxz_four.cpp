#include "stories/ybxz/ybxz_four.h"

#include "engine/action/Actions.h"
#include "stories/ybxz/ybxz_five.h"
#include "stories/ybxz/ybxz_three.h"

namespace act = eng::act;
using P = ybxz_four;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture           position     z
    {P::Bg,      Art::Background, "ybxz_p4bg.jpg",  {512, 384},  10},
    {P::Strip1,  Art::FileStrip,  "ybxzn_p4_1.png", {480, 539},  12},
    {P::Strip2,  Art::Strip,      "ybxz_p4_2.png",  {480, 539},  12},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic1",  "ybxz-4-1-1.mp3", 1},
    {3,     "oneAction",                  nullptr,          0, &P::oneAction},
    {9,     "playTheFirstWordAndMusic2",  "ybxz-4-1-2.mp3"},
    {23,    "playTheSecondWordAndMusic1", "ybxz-4-2-1.mp3", 2},
    {40,    "playTheSecondWordAndMusic2", "ybxz-4-2-2.mp3"},
    {53,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_four::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_four> ybxz_four::create() {
    return eng::create<ybxz_four>();
}

bool ybxz_four::init() {
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_five::scene, 1.0f},
              .backward = {"backBefore", &ybxz_three::scene, 1.0f},
              .touchCancelsTurn = false},
             kArt, kCues);
    goScale(45);  // the reminder comes before the end of the narration, not at an open time
    return true;
}

void ybxz_four::oneAction() {
    // Close on the bird and the clam, along the tug of war, and back out.
    if (eng::Sprite* bg = art(Bg))
        bg->run(act::sequence(act::spawn(act::scaleTo(5, 1.2f), act::moveTo(5, {585, 320})),
                              act::delay(2), act::moveTo(3, {585, 450}), act::delay(21),
                              act::moveTo(3, {450, 450}),
                              act::spawn(act::scaleTo(7, 1.0f), act::moveTo(7, {512, 384}))));
}
