/*
 * Drives page two from its tables: narration, a quick flicker of the fox's eyes at 19.5 s, touch
 * from 41 s and the turn to page three at 49 s. foxAction is the one animation written here, and
 * the spots have no reactions of their own. The eyes are a child of the background, so whatever
 * moves or scales Bg carries them along.
 */
#include "stories/hjhw/Two_FoxCome.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/One_hungryTiger.h"
#include "stories/hjhw/Three_lieFox.h"

namespace act = eng::act;
using P = Two_FoxCome;

namespace {
// clang-format off
using Art = StoryPage::Art;

// FoxEyes is placed in Bg's own coordinates, not the page's, and takes on its scale of 1.5.
const Art kArt[] = {
    // id         kind             picture                position     z   start         parent scale
    {P::Bg,      Art::Background, "hjhw_p2bg.jpg",       {270, 354},  10, Art::Default, P::kPage, 1.5f},
    {P::FoxEyes, Art::Frame,      "hjhw_p2eye.png",      {810, 572},  13, Art::Default, P::Bg},
    {P::Strip1,  Art::Strip,      "hjhw_p2_1.png",       {729, 113},  15},
    {P::Strip2,  Art::Strip,      "hjhw_p2_2.png",       {771, 174},  15},
    {P::Card2,   Art::Card,       "nyhjhw_word0002.png", {290, 578},  50},
    {P::Card3,   Art::Card,       "nyhjhw_word0003.png", {784, 683},  50},
    {P::Light1,  Art::Light,      "lightseven.png",      {297, 219},  50},
    {P::Light2,  Art::Light,      "lightseven.png",      {783, 518},  90},
};

// The clip at 33 s names no strip, unlike the two before it.
const StoryPage::Cue<P> kCues[] = {
    // time  operation          clip              strip  reaction
    {1,     "playTheFirst",    "hjhw_2-1.mp3",   1},
    {16,    "playTheSecond1",  "hjhw_2-2-1.mp3", 2},
    {19.5f, "foxAction",       nullptr,          0, &P::foxAction},
    {33,    "playTheSecond2",  "hjhw_2-2-2.mp3"},
    {41,    "showLight",       nullptr,          0, &P::showLight},
    {41,    "canOpenTouch",    nullptr,          0, &P::canOpenTouch},
    {49,    "repleaceTheNext", nullptr,          0, &P::repleaceTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {98, 0, 350, 500}, .card = P::Card2, .sound = "hjhw_tiger.mp3",
     .reopen = 0.8f},
    {.light = P::Light2, .rect = {691, 405, 200, 180}, .card = P::Card3, .sound = "hjhw_huli.mp3",
     .reopen = 0.8f},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Two_FoxCome::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Two_FoxCome> Two_FoxCome::create() {
    return eng::create<Two_FoxCome>();
}

bool Two_FoxCome::init() {
    if (!HJHW_BaseScene::init()) return false;
    build<P>(this,
             {.atlases = {"hjhw_otherImages.plist", "storyWord.plist"},
              .forward = {"repleaceTheNext", &Three_lieFox::scene, 0.8f},
              .backward = {"backBefore", &One_hungryTiger::scene, 1.0f},
              .openAt = 41,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    // Works on the Bg sprite, so it has to follow build.
    settle(Bg, 20);
    return true;
}

// The steps add up to zero, 20 - 40 + 20, so the eyes end where they began. A round takes 0.15 s,
// and four take 0.6 s. Under Bg's scale of 1.5 a step of 20 shows as 30 on the page.
void Two_FoxCome::foxAction() {
    if (eng::Sprite* eyes = art(FoxEyes))
        eyes->run(
            act::repeat(act::sequence(act::moveBy(0.05f, {20, 0}), act::moveBy(0.05f, {-40, 0}),
                                      act::moveBy(0.05f, {20, 0})),
                        4));
}
