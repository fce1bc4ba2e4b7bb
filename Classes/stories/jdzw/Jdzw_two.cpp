/*
 * Walks the turtle in during the first part of the narration, animates the eye, then opens two
 * touch spots. build connects the handlers to their times through the cue table, while the spots
 * need no handler. The walk and its sound run apart from each other: the sprite moves by actions,
 * and a repeating timer plays the steps until haiguiCount reaches its limit.
 */
#include "stories/jdzw/Jdzw_two.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_one.h"
#include "stories/jdzw/Jdzw_three.h"

namespace act = eng::act;
using P = Jdzw_two;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Eye and Turtle sit at z 15, above the background at 10 and below the strips at 20, so the text
// stays on top.
const Art kArt[] = {
    // id        kind             picture              position         z
    {P::Bg,     Art::Background, "jdzw_p2bg.jpg",     {512, 384},      10},
    {P::Strip1, Art::Strip,      "jdzw_p2_1.png",     {474, 162},      20},
    {P::Strip2, Art::Strip,      "jdzw_p2_2.png",     {464, 162},      20},
    {P::LightA, Art::Light,      "lightseven.png",    {720, 481},      30},
    {P::LightB, Art::Light,      "lightseven.png",    {869, 358},      30},
    {P::Card1,  Art::Card,       "jdzw_word0001.png", {939, 465},      50},
    {P::Card4,  Art::Card,       "jdzw_word0004.png", {768, 690},      50},
    {P::Eye,    Art::Frame,      "jdzw_p2eye1.png",   {339.5f, 472},   15},
    {P::Turtle, Art::Frame,      "jdzw_p2wugui.png",  {140, 265},      15},
};

// The lights and the touches share 35 s with kOpenAt, and the three have to stay equal. The turn
// comes 8 s later.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "jdzw_2-1.mp3",   1},
    {11.8f, "haiguideAction",             nullptr,          0, &P::haiguideAction},
    {14,    "playTheSecondWordAndMusic1", "jdzw_2-2-1.mp3", 2},
    {16,    "eyeActions",                 nullptr,          0, &P::eyeActions},
    {26,    "playTheSecondWordAndMusic2", "jdzw_2-2-2.mp3"},
    {35,    "showAllLight",               nullptr,          0, &P::showAllLight},
    {35,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {43,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

// LightB goes with Card1 and LightA with Card4. Each rect surrounds its light: the first covers x
// 844 to 898 and y 286 to 414, with LightB at (869, 358).
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::LightB, .rect = {844, 286, 54, 128}, .card = P::Card1,
     .sound = "jdzw_qingwa.mp3", .reopen = 0.78f},
    {.light = P::LightA, .rect = {673, 271, 122, 329}, .card = P::Card4,
     .sound = "jdzw_haigui.mp3", .reopen = 0.78f},
};
// clang-format on

constexpr float kOpenAt = 35;
constexpr float kShuffleEvery = 0.3f;
// Six steps of 0.3 s take 1.8 s, so the sound ends just before the 2 s walk does.
constexpr int kShuffles = 6;
}  // namespace

eng::Ref<eng::Scene> Jdzw_two::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_two> Jdzw_two::create() {
    return eng::create<Jdzw_two>();
}

bool Jdzw_two::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist", "SecondImages.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_three::scene, 1.0f},
              .backward = {"backBefore", &Jdzw_one::scene, 0.8f},
              .openAt = kOpenAt,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    return true;
}

void Jdzw_two::haiguideAction() {
    if (eng::Sprite* turtle = art(Turtle)) {
        // Four rocks of 0.5 s last 2 s, as long as the move that runs beside them, so the turtle
        // stops rocking as it arrives. The tilts cancel out and leave it upright.
        turtle->run(
            act::repeat(act::sequence(act::rotateBy(0.25f, 3), act::rotateBy(0.25f, -3)), 4));
        turtle->run(act::moveTo(2, {217, 265}));
    }
    // Has to be cleared before the timer starts, or a second run would find 6 here and stop after
    // one sound.
    haiguiCount = 0;
    schedule(
        "haiguiEffect", [this](float) { haiguiEffect(); }, kShuffleEvery);
}

void Jdzw_two::haiguiEffect() {
    play("jdzw_wugui.mp3");
    // Counts after playing, so the sixth call is heard and then removes the timer by the name it
    // was scheduled under.
    if (++haiguiCount >= kShuffles) unschedule("haiguiEffect");
}

// Pictures 1 to 7 at 0.1 s take 0.7 s, and five rounds take 3.5 s, so the eye is at rest again by
// 19.5 s.
void Jdzw_two::eyeActions() {
    playFrames(Eye, "jdzw_p2eye%d.png", 1, 7, 0.1f, 5);
}
