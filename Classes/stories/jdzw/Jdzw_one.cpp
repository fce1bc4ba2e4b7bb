/*
 * Opens the story on a close view that settles while the narration plays, then brings in the
 * turtle and opens five touch spots. The art, cue and spot tables go to build, and the cues and
 * spots lead back to the handlers here. haiguiAction and haiguiEffect share haiguiCount: the first
 * resets it and starts a timer, the second counts up and stops that timer.
 */
#include "stories/jdzw/Jdzw_one.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_two.h"

namespace act = eng::act;
using P = Jdzw_one;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Bg spells out its parent because the scale comes after it in the row. It starts off centre at
// scale 1.41, which gives settle in init something to ease away from. Wing, Hand, Snail and Turtle
// are children of Bg, so they drift with it.
const Art kArt[] = {
    // id        kind             picture               position        z   start             parent scale
    {P::Bg,     Art::Background, "jdzw_p1bg.jpg",      {720, 270},     10, Art::Default,     P::kPage, 1.41f},
    {P::Strip1, Art::Strip,      "jdzw_p1_1.png",      {217, 144},     12},
    {P::Strip2, Art::Strip,      "jdzw_p1_2.png",      {760, 711},     12},
    {P::Light1, Art::Light,      "lightseven.png",     {49, 594},      50},
    {P::Light2, Art::Light,      "lightseven.png",     {234, 632},     50},
    {P::Light3, Art::Light,      "lightseven.png",     {463, 512},     50},
    {P::Light4, Art::Light,      "lightseven.png",     {728, 397},     50},
    {P::Light5, Art::Light,      "lightseven.png",     {215, 410},     50},
    {P::Card3,  Art::Card,       "jdzw_word0003.png",  {84, 500},      50},
    {P::Card1,  Art::Card,       "jdzw_word0001.png",  {398, 710},     150},
    {P::Card2,  Art::Card,       "jdzw_word0002.png",  {483, 610},     50},
    {P::Card4,  Art::Card,       "jdzw_word0004.png",  {714, 578},     50},
    {P::Card5,  Art::Card,       "jdzw_word0005.png",  {194, 319},     50},
    {P::Wing,   Art::Frame,      "jdzw_p1chibang.png", {40, 607},      12, Art::Shown,       P::Bg},
    {P::Hand,   Art::Frame,      "jdzw_p1shou1.png",   {217.5f, 672},  12, Art::Shown,       P::Bg},
    {P::Snail,  Art::Frame,      "jdzw_p1woniu1.png",  {451, 528},     12, Art::Shown,       P::Bg},
    {P::Turtle, Art::Frame,      "jdzw_p1wugui.png",   {728, 433},     12, Art::Transparent, P::Bg},
};

// The lights and the touches both come at 29.5 s, which is also kOpenAt, so all three have to
// change together. By then the turtle, which sets out at 24.5 s, has stood still since 27 s.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                    clip             strip  reaction
    {0.3f,  "playTitleEfc",              "jdzw_timu.mp3"},
    {3,     "playTheFirstWordAndMusic",  "jdzw_1-1.mp3",  1},
    {17.5f, "playTheSecondWordAndMusic", "jdzw_1-2.mp3",  2},
    {24.5f, "haiguiAction",              nullptr,         0, &P::haiguiAction},
    {29.5f, "showLight",                 nullptr,         0, &P::showLight},
    {29.5f, "openTouchjudage",           nullptr,         0, &P::openTouchjudage},
    {37.5f, "bgIsBecomeingTheNext",      nullptr,         0, &P::bgIsBecomeingTheNext},
};

// Lights and cards pair up by row, not by number: Light1 goes with Card3, Light2 with Card1 and
// Light3 with Card2. A rect is x, y, width and height: the first covers x 16 to 100 and y 562 to
// 645, around Light1 at (49, 594). Light5 names no reaction, just a card and a sound.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {16, 562, 84, 83}, .card = P::Card3, .sound = "jdzw_bird.mp3",
     .react = &P::birdEffect, .after = 0.8f, .reopen = 1.5f},
    {.light = P::Light2, .rect = {185, 523, 111, 219}, .card = P::Card1,
     .sound = "jdzw_qingwa.mp3", .react = &P::handAction, .after = 0.8f, .reopen = 1.58f},
    {.light = P::Light3, .rect = {422, 475, 83, 89}, .card = P::Card2, .sound = "jdzw_woniu.mp3",
     .react = &P::sanilAction, .after = 0.8f, .reopen = 1.58f},
    {.light = P::Light4, .rect = {661, 235, 150, 254}, .card = P::Card4,
     .sound = "jdzw_haigui.mp3", .react = &P::haiguiShake, .reopen = 1.98f},
    {.light = P::Light5, .rect = {90, 297, 233, 200}, .card = P::Card5, .sound = "jdzw_jing.mp3",
     .reopen = 0.78f},
};
// clang-format on

constexpr float kOpenAt = 29.5f;
constexpr float kDrift = 12;            // the view settles into the well
constexpr float kShuffleEvery = 0.32f;  // the turtle's steps as it comes in
// Seven steps of 0.32 s take 2.24 s, a little less than the 2.5 s walk they go with.
constexpr int kShuffles = 7;

// One rock of the turtle: a tilt of 3° and back.
eng::Ref<eng::Action> rock(float half) {
    // The two tilts cancel out, so rocks can be repeated or chained without leaving the turtle
    // askew.
    return act::sequence(act::rotateBy(half, 3), act::rotateBy(half, -3));
}
}  // namespace

eng::Ref<eng::Scene> Jdzw_one::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_one> Jdzw_one::create() {
    return eng::create<Jdzw_one>();
}

bool Jdzw_one::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist", "FirstClass.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_two::scene, 0.8f},
              .openAt = kOpenAt,
              .analytics = "Jdzw_one",
              .startsMusic = true,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    // Works on the Bg sprite, so it has to come after build.
    settle(Bg, kDrift);
    return true;
}

void Jdzw_one::haiguiAction() {
    if (eng::Sprite* turtle = art(Turtle)) {
        // These three run together: the fade takes 1.6 s, four rocks of 0.6 s take 2.4 s and the
        // walk takes 2.5 s.
        turtle->run(act::fadeIn(1.6f));
        turtle->run(act::repeat(rock(0.3f), 4));
        turtle->run(act::moveTo(2.5f, {798, 433}));
    }
    // Without this reset a second run would begin at 7 and stop after a single sound.
    haiguiCount = 0;
    schedule(
        "haiguiEffect", [this](float) { haiguiEffect(); }, kShuffleEvery);
}

void Jdzw_one::haiguiEffect() {
    play("jdzw_wugui.mp3");
    // The check follows the sound, so the seventh call still plays before it ends the timer. The
    // name has to match the one given to schedule.
    if (++haiguiCount >= kShuffles) unschedule("haiguiEffect");
}

void Jdzw_one::birdEffect() {
    play("jdzw_1-bird.mp3");
}

void Jdzw_one::handAction() {
    playFrames(Hand, "jdzw_p1shou%d.png", 1, 3, 0.1f, 3);
}

void Jdzw_one::sanilAction() {
    playFrames(Snail, "jdzw_p1woniu%d.png", 1, 2, 0.27f, 2);
    play("jdzw_1-woniu.mp3");
}

void Jdzw_one::haiguiShake() {
    eng::Sprite* turtle = art(Turtle);
    if (!turtle) return;
    // The Light4 spot sets no .after, so the 0.8 s wait is built in here. The first rock runs from
    // 0.8 s to 1.4 s and the second from 1.4 s to 2 s, one straight after the other.
    turtle->run(act::sequence(act::delay(0.8f), rock(0.3f)));
    turtle->run(act::sequence(act::delay(1.4f), rock(0.3f)));
}
