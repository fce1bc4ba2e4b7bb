/*
 * Runs a story's ending page along two tracks that do not wait for each other. Cues play two clips
 * and go home at 37 seconds, while init() starts the talking lion, whose last step calls end() to
 * bring up the banner.
 */
#include "stories/zsms/ZSMS_GameOverClass.h"

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_six.h"

namespace act = eng::act;
using P = ZSMS_GameOverClass;

namespace {
// clang-format off
const StoryPage::Cue<P> kCues[] = {
    // time  operation     clip                 strip  reaction
    {0.5f,  "playMusic1", "zsms_jieshu-1.mp3"},
    {16.5f, "playMusic2", "zsms_jieshu-2.mp3"},
    {37,    "backMenu",   nullptr,              0, &P::backMenu},
};

// 25 rounds of the six talking frames: 30 s, then `end`.
constexpr int kTalkRounds = 25;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_GameOverClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_GameOverClass> ZSMS_GameOverClass::create() {
    return eng::create<ZSMS_GameOverClass>();
}

bool ZSMS_GameOverClass::init() {
    if (!initPage(Book::Zsms)) return false;
    build<P>(this,
             {.atlases = {"zsms_lionSay.plist", "zsms_otherImage.plist"},
              .backward = {"backBefore", &ZSMS_six::scene, 1.0f}},
             endingArt("zsms_last.jpg", "zsms_theend.png", 10), kCues);
    // The lion is looked up by id, so this has to come after build().
    lionAction();
    return true;
}

// The talk lasts 30 s and the banner 0.5 s more, which leaves about 6.5 s before the cue goes
// home. Without a lion sprite end() is not reached from here and the banner is not scaled up, but
// the cue still leaves the page.
void ZSMS_GameOverClass::lionAction() {
    eng::Sprite* lion = art(Tavi);
    if (!lion) return;
    auto frames = eng::Animation::fromPattern("s%04d.png", 1, 6, 0.2f, kTalkRounds);
    lion->run(act::sequence(act::animate(frames), act::call([this] { end(); })));
}

void ZSMS_GameOverClass::end() {
    if (eng::Sprite* lion = art(Tavi)) lion->setFrame("s0001.png");
    if (eng::Sprite* banner = art(Banner)) banner->run(act::scaleTo(0.5f, 1.0f));
}
