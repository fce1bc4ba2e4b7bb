/*
 * Builds a timed story page from three tables: the art to place, the cues that run by the clock,
 * and the spots a child can touch. init() hands them to the base's build(), and cue rows with a
 * reaction call back into this class, where the background and the bird's leg are animated. The
 * turns lead on to ybxz_six and back to ybxz_four.
 */
#include "stories/ybxz/ybxz_five.h"

#include "engine/action/Actions.h"
#include "stories/ybxz/ybxz_four.h"
#include "stories/ybxz/ybxz_six.h"

namespace act = eng::act;
using P = ybxz_five;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position          z   start          parent
    {P::Bg,      Art::Background, "ybxz_p5bg.jpg",       {512, 384},       10},
    {P::Strip1,  Art::Strip,      "ybxz_p5_1.png",       {641, 617},       12},
    {P::Strip2,  Art::Strip,      "ybxz_p5_2.png",       {641, 617},       12},
    {P::Leg,     Art::Frame,      "ybxz_p5tui1.png",     {254.5f, 512},    12, Art::Default, P::Bg},
    {P::Light1,  Art::Light,      "lightseven.png",      {897, 94},        50},
    {P::Light2,  Art::Light,      "lightseven.png",      {885, 233},       50},
    {P::Card5,   Art::Card,       "nyybxz_word0005.png", {754, 120},       50},
    {P::Card6,   Art::Card,       "nyybxz_word0006.png", {939, 294},       50},
};

// The opening time stands here twice and again as openAt in init(), so the three 47s must change
// together. The turn at 55 leaves 8 seconds for touching.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "oneAction",                  nullptr,          0, &P::oneAction},
    {1,     "playTheFirstWordAndMusic1",  "ybxz-5-1-1.mp3", 1},
    {2.5f,  "legAction",                  nullptr,          0, &P::legAction},
    {17,    "playTheFirstWordAndMusic2",  "ybxz-5-1-2.mp3"},
    {24,    "playTheSecondWordAndMusic1", "ybxz-5-2-1.mp3", 2},
    {38,    "playTheSecondWordAndMusic2", "ybxz-5-2-2.mp3"},
    {47,    "showLight",                  nullptr,          0, &P::showLight},
    {47,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {55,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {836, 67, 150, 83}, .card = P::Card5, .sound = "ybxz_ke.mp3",
     .reopen = 0.78f},
    {.light = P::Light2, .rect = {865, 202, 42, 45}, .card = P::Card6, .sound = "ybxz_zui.mp3",
     .reopen = 0.78f},
};

constexpr int kKicks = 4;
constexpr float kKickPause = 0.3f, kKickFrame = 0.08f;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_five::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_five> ybxz_five::create() {
    return eng::create<ybxz_five>();
}

bool ybxz_five::init() {
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "ImagesClassFive.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_six::scene, 1.0f},
              .backward = {"backBefore", &ybxz_four::scene, 1.0f},
              .openAt = 47,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    return true;
}

// The background goes from (512, 384) to (612, 294), (612, 474) and (412, 474); the closing moveTo
// is absolute, so it lands home whatever the relative moves added up to. The steps take 40
// seconds, so a start at 1 ends at 41, before touch opens at 47.
void ybxz_five::oneAction() {
    // From the clam's shell up to the bird's beak, across the shore, and back out.
    if (eng::Sprite* bg = art(Bg))
        bg->run(act::sequence(act::spawn(act::scaleTo(3, 1.25f), act::moveBy(3, {100, -90})),
                              act::delay(10), act::moveBy(3, {0, 180}), act::delay(7),
                              act::moveBy(4, {-200, 0}), act::delay(3),
                              act::spawn(act::scaleTo(10, 1.0f), act::moveTo(10, {512, 384}))));
}

// The leg is a child of Bg, so it kicks while the background carries and scales it. One round is a
// 0.3 s pause and three frames of 0.08 s, and four rounds take 2.16 s. The sound plays even if the
// leg sprite is missing.
void ybxz_five::legAction() {
    if (eng::Sprite* leg = art(Leg)) {
        auto kick = eng::Animation::fromPattern("ybxz_p5tui%d.png", 1, 3, kKickFrame);
        leg->run(act::repeat(act::sequence(act::delay(kKickPause), act::animate(kick)), kKicks));
    }
    play("ybxz5-doutui.mp3");
}
