/*
 * Plays two clips while the mascot talks, then stills it, grows the end banner and heads home, all
 * on a timetable. init starts the talking itself; the cues do the rest. There are no touch spots
 * and no forward page here, only a way back to page six.
 */
#include "stories/hjhw/NYGameOver.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/Six_End.h"

namespace act = eng::act;
using P = NYGameOver;

namespace {
// clang-format off
const StoryPage::Cue<P> kCues[] = {
    // time  operation        clip               strip  reaction
    {0.5f,  "playMusic1",    "hjhw-tavi-1.mp3"},
    {17.5f, "playMusic2",    "hjhw-tavi-2.mp3"},
    {27,    "setFirstFrame", nullptr,            0, &P::setFirstFrame},
    {27.5f, "action",        nullptr,            0, &P::action},
    {34,    "backTwoMenu",   nullptr,            0, &P::backTwoMenu},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> NYGameOver::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<NYGameOver> NYGameOver::create() {
    return eng::create<NYGameOver>();
}

bool NYGameOver::init() {
    if (!HJHW_BaseScene::init()) return false;
    build<P>(this,
             {.atlases = {"zsms_lionSay.plist", "hjhw_otherImages.plist"},
              .backward = {"backBefore", &Six_End::scene, 0.8f}},
             endingArt("hjhw_last.jpg", "hjhw_end.png", 10), kCues);
    // Comes after build, which is given the Tavi art. The talk has no end of its own and is left
    // running until the setFirstFrame cue at 27 s.
    taviSpriteAction(0);
    return true;
}

void NYGameOver::taviSpriteAction(float) {
    talk(Tavi, eng::Node::kForever);
}

void NYGameOver::setFirstFrame() {
    rest(Tavi);
}

void NYGameOver::action() {
    if (eng::Sprite* banner = art(Banner)) banner->run(act::scaleTo(0.5f, 1.0f));
}
