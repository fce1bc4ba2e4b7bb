/*
 * Plays two clips over a talking mascot, then brings up the banner, stops the talking and goes
 * home, all by cue times. init builds the page first because talk, rest and the banner's action
 * need sprites found by id. There is a turn back to page six but none forward.
 */
#include "stories/ybxz/ybxz_GameOverClass.h"

#include "engine/action/Actions.h"
#include "stories/ybxz/ybxz_six.h"

using P = ybxz_GameOverClass;

namespace {
// clang-format off
const StoryPage::Cue<P> kCues[] = {
    // time  operation        clip                 strip  reaction
    {0.5f,  "playMusic1",    "ybxz_jieshu-1.mp3"},
    {19.5f, "playMusic2",    "ybxz_jieshu-2.mp3"},
    {35.5f, "action",        nullptr,              0, &P::action},
    {36,    "setFirstFrame", nullptr,              0, &P::setFirstFrame},
    {42,    "backTwoMenu",   nullptr,              0, &P::backTwoMenu},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_GameOverClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_GameOverClass> ybxz_GameOverClass::create() {
    return eng::create<ybxz_GameOverClass>();
}

bool ybxz_GameOverClass::init() {
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"zsms_lionSay.plist", "ybxz_otherImages.plist"},
              .backward = {"backBefore", &ybxz_six::scene, 1.0f}},
             endingArt("ybxz_last.jpg", "ybxz_eng.png", 10), kCues);
    // Loops from the start with no end of its own; the cue at 36 s is what stops it.
    taviSpriteAction(0);
    return true;
}

void ybxz_GameOverClass::taviSpriteAction(float) {
    talk(Tavi, eng::Node::kForever);
}

void ybxz_GameOverClass::setFirstFrame() {
    rest(Tavi);
}

void ybxz_GameOverClass::action() {
    // Takes from 35.5 s to 36 s, so the banner reaches full size just as the mascot comes to rest,
    // 6 s before the page goes home.
    if (eng::Sprite* banner = art(Banner)) banner->run(eng::act::scaleTo(0.5f, 1.0f));
}
