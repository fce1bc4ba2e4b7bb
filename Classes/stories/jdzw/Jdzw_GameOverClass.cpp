/*
 * Plays two clips over a talking mascot, then runs the closing steps from a cue table. init builds
 * the page before anything else, since the talking and the cue handlers look up their sprites by
 * id. No forward turn is set, so the page is left through the cue at 38 s or by turning back.
 */
#include "stories/jdzw/Jdzw_GameOverClass.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_six.h"

using P = Jdzw_GameOverClass;

namespace {
// clang-format off
const StoryPage::Cue<P> kCues[] = {
    // time  operation        clip               strip  reaction
    {0.5f,  "playEnd1",      "jdzw-tavi-1.mp3"},
    {17.5f, "playEnd2",      "jdzw-tavi-2.mp3"},
    {31,    "setFirstFrame", nullptr,            0, &P::setFirstFrame},
    {31.5f, "showEnd",       nullptr,            0, &P::showEnd},
    {38,    "backTwoMenu",   nullptr,            0, &P::backTwoMenu},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Jdzw_GameOverClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_GameOverClass> Jdzw_GameOverClass::create() {
    return eng::create<Jdzw_GameOverClass>();
}

bool Jdzw_GameOverClass::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"zsms_lionSay.plist", "jdzw_otherImages.plist"},
              .backward = {"backBefore", &Jdzw_six::scene, 0.8f}},
             endingArt("jdzw_last.jpg", "jdzw_end.png", 150), kCues);
    // Talking starts at once and has no end of its own, so the cue at 31 s has to stop it.
    taviSpriteAction(0);
    return true;
}

void Jdzw_GameOverClass::taviSpriteAction(float) {
    talk(Tavi, eng::Node::kForever);
}

void Jdzw_GameOverClass::setFirstFrame() {
    rest(Tavi);
}

void Jdzw_GameOverClass::showEnd() {
    // Grows to full size between 31.5 s and 32 s, which leaves 6 s to see it before the page goes
    // home.
    if (eng::Sprite* banner = art(Banner)) banner->run(eng::act::scaleTo(0.5f, 1.0f));
}
