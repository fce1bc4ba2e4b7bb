/*
 * Sets up a narrated page with two touch scenes, open from 41.5 s until the page turns at 49.5 s.
 * init starts the eye timer, passes the picture, cue and spot tables to build and then lets the
 * background settle. The first spot sets off a chain in which each step calls the next: handAction
 * swings the thrower, throwTheStoneAction sends the stone off, baoAction opens the bundle and
 * reSavePosition puts all three back. The second spot only shakes the hand.
 */
#include "stories/zsms/ZSMS_three.h"

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_four.h"
#include "stories/zsms/ZSMS_two.h"

namespace act = eng::act;
using P = ZSMS_three;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id          kind             picture                position          z   start          parent    scale
    {P::Bg,       Art::Background, "zsms_p3bg.jpg",       {712, 554},       10, Art::Default,  P::kPage, 1.45f},
    // The strips in the order they are shown.
    {P::Strip1,   Art::Strip,      "zsms_p3_1.png",       {791, 509},       12},
    {P::Strip2,   Art::Strip,      "zsms_p3_3.png",       {791, 509},       12},
    {P::Strip3,   Art::Strip,      "zsms_p3_2.png",       {791, 509},       12},
    {P::Bundle,   Art::Frame,      "zsms_p3bao.png",      {851, 257},       17, Art::Unscaled},
    {P::Light1,   Art::Light,      "lightseven.png",      {376, 552},       50},
    {P::Light2,   Art::Light,      "lightseven.png",      {164, 390},       50},
    {P::Card1,    Art::Card,       "nyzsms_word0001.png", {664, 693},       50},
    {P::Card3,    Art::Card,       "nyzsms_word0003.png", {85, 400},        50},
    {P::Stone,    Art::Frame,      "zsms_p3shitou.png",   {552.5f, 516},    15, Art::Default,  P::Bg},
    {P::Hand,     Art::Frame,      "zsms_p3hand1.png",    {195, 335.5f},    15, Art::Default,  P::Bg},
    {P::Thrower,  Art::Frame,      "zsms_p3reng1.png",    {539.5f, 498.5f}, 15, Art::Default,  P::Bg},
    {P::Eye,      Art::Frame,      "zsms_p3eye.png",      {149.5f, 674.5f}, 15, Art::Default,  P::Bg},
};

// Strip numbers follow the order of the strips in kArt, not their picture names: the clip
// zsms_3-2.mp3 goes with strip 2, which is zsms_p3_3.png.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",   "zsms_3-1.mp3", 1},
    {14.5f, "playTheSecondWordAndMusic",  "zsms_3-2.mp3", 2},
    {31.5f, "playTheThirdWordAndMusic",   "zsms_3-3.mp3", 3},
    {41.5f, "showLight",                  nullptr,        0, &P::showLight},
    {41.5f, "openTouchjudage",            nullptr,        0, &P::openTouchjudage},
    {49.5f, "bgIsBecomeingTheNext",       nullptr,        0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {314, 497, 230, 300}, .card = P::Card1, .sound = "zsms_monkey.mp3",
     .react = &P::handAction, .after = 0.75f, .reopen = 3.1f},
    {.light = P::Light2, .rect = {130, 338, 90, 100}, .card = P::Card3, .sound = "zsms_shitou.mp3",
     .react = &P::monkeyShakeStoneAction, .after = 0.75f, .reopen = 1.45f},
};

constexpr float kOpenAt = 41.5f;
constexpr float kSettle = 10;
constexpr float kEyeEvery = 2, kGlance = 0.2f;
// In the background's space, with the home equal to the eye's position in kArt. The glance is 6
// units to the side.
const eng::Vec2 kEyeHome{149.5f, 674.5f}, kEyeAway{155.5f, 674.5f};

// Where the thrown stone, the bundle and the thrower rest (the stone in the background's space).
const eng::Vec2 kStoneHome{552.5f, 516};
// kBundleHome must match the bundle's place in kArt, or it would open from a different spot after
// the first throw. Opening lifts it by 16 units, from 257 to 273.
const eng::Vec2 kBundleHome{851, 257}, kBundleOpen{851, 273};
constexpr const char* kThrowerRest = "zsms_p3reng1.png";
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_three::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_three> ZSMS_three::create() {
    return eng::create<ZSMS_three>();
}

bool ZSMS_three::init() {
    if (!initPage(Book::Zsms)) return false;
    // The eye glances from the start until the page is left.
    schedule(
        "eyeAction", [this](float) { eyeAction(); }, kEyeEvery);
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "zsms_imageThree.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_four::scene, 1.0f},
              .backward = {nullptr, &ZSMS_two::scene, 1.0f},
              .openAt = kOpenAt,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    settle(Bg, kSettle);
    return true;
}

// Two rounds of 0.4 s take 0.8 s, so a glance is over well before the next call 2 s later. Fixed
// end points bring the eye home exactly.
void ZSMS_three::eyeAction() {
    if (eng::Sprite* eye = art(Eye))
        eye->run(act::repeat(
            act::sequence(act::moveTo(kGlance, kEyeAway), act::moveTo(kGlance, kEyeHome)), 2));
}

// Moves the thrower, not the Hand sprite, which belongs to monkeyShakeStoneAction. The throw is
// called from the end of the swing's sequence, so without a thrower, or if its actions are stopped
// midway, the stone doesn't fly.
void ZSMS_three::handAction() {
    eng::Sprite* thrower = art(Thrower);
    if (!thrower) return;
    thrower->stopAllActions();
    auto swing = eng::Animation::fromPattern("zsms_p3reng%d.png", 1, 2, 0.2f, 1);
    thrower->run(act::sequence(act::animate(swing), act::call([this] { throwTheStoneAction(); })));
}

// The first curve starts from wherever the stone is, so the stone must be home before a throw. It
// reaches the bundle at 0.5 s and calls baoAction, bounces off until 1 s and then waits out of the
// way. That last delay gives the bundle time to be seen: it grows from 0.5 s to 1.5 s and stays
// open until the reset at 2 s.
void ZSMS_three::throwTheStoneAction() {
    play("zsms_3-rengshitou.mp3");
    eng::Sprite* stone = art(Stone);
    if (!stone) return;
    stone->stopAllActions();
    // 0.5 + 0.3 + 0.2 + 1: everything is back in its place 2 s after the throw.
    stone->run(act::sequence(
        act::bezierTo(0.5f, {753, 651}, {855, 438}, {849, 282}), act::call([this] { baoAction(); }),
        act::bezierTo(0.3f, {902, 311}, {958, 282}, {958, 234}), act::moveTo(0.2f, {988, 30}),
        act::delay(1), act::call([this] { reSavePosition(); })));
}

void ZSMS_three::baoAction() {
    if (eng::Sprite* bundle = art(Bundle)) {
        bundle->stopAllActions();
        bundle->run(act::spawn(act::scaleTo(1, 1.0f), act::moveTo(1, kBundleOpen)));
    }
    play("zsms_3-qibao.mp3");
}

// Runs as the last step of the stone's own sequence, so the stone has no further moves to stop.
// The bundle goes back to scale 0, which hides it and lets the next baoAction grow it again.
void ZSMS_three::reSavePosition() {
    if (eng::Sprite* thrower = art(Thrower)) thrower->setFrame(kThrowerRest);
    if (eng::Sprite* stone = art(Stone)) stone->setPosition(kStoneHome);
    if (eng::Sprite* bundle = art(Bundle)) {
        bundle->stopAllActions();
        bundle->setScale(0);
        bundle->setPosition(kBundleHome);
    }
}

// Each of the two rounds ends with a 0.2 s pause. Stopping the earlier actions first means a new
// touch restarts the shake.
void ZSMS_three::monkeyShakeStoneAction() {
    if (eng::Sprite* hand = art(Hand)) {
        hand->stopAllActions();
        auto shake = eng::Animation::fromPattern("zsms_p3hand%d.png", 1, 2, 0.2f, 1);
        hand->run(act::repeat(act::sequence(act::animate(shake), act::delay(0.2f)), 2));
    }
    play("zsms_3-houzi.mp3");
}
