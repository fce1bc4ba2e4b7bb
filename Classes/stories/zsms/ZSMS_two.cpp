/*
 * Sets up a narrated page with four touch spots, open from 39.5 s until the page turns at 47.5 s.
 * init opens both monkey gates and passes the picture, cue and spot tables to build. A touched
 * monkey runs a chain of leaps made by the leaps template, while a timer of the same length
 * reopens its gate when it is home again. The other two spots bring on the tears or just a sound.
 */
#include "stories/zsms/ZSMS_two.h"

#include <vector>

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_one.h"
#include "stories/zsms/ZSMS_three.h"

namespace act = eng::act;
using P = ZSMS_two;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id          kind             picture                position      z   start
    {P::Bg,       Art::Background, "zsms_p2bg.jpg",       {512, 384},   10},
    {P::Strip1,   Art::Strip,      "zsms_p2_1.png",       {380, 191},   12},
    {P::Strip2,   Art::Strip,      "zsms_p2_2.png",       {380, 191},   12},
    {P::Light1,   Art::Light,      "lightseven.png",      {710, 215},   50},
    {P::Light2,   Art::Light,      "lightseven.png",      {640, 565},   50},
    {P::Light3,   Art::Light,      "lightseven.png",      {845, 593},   50},
    {P::Light4,   Art::Light,      "lightseven.png",      {906, 119},   50},
    {P::Card2,    Art::Card,       "nyzsms_word0002.png", {698, 317},   50},
    {P::Monkey1,  Art::Frame,      "zsms_p2hou1.png",     {665, 608},   15},
    {P::Monkey2,  Art::Frame,      "zsms_p2hou2.png",     {845, 620},   15},
    {P::Tears,    Art::Frame,      "zsms_p2ku.png",       {709, 219},   15, Art::Unscaled},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                      clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",    "zsms_2-1.mp3",   1},
    {15.5f, "playTheSecondWordAndMusic1",  "zsms_2-2-1.mp3", 2},
    {32.5f, "playTheSecondWordAndMusic2",  "zsms_2-2-2.mp3"},
    {39.5f, "showLight",                   nullptr,          0, &P::showLight},
    {39.5f, "openTouchjudage",             nullptr,          0, &P::openTouchjudage},
    {47.5f, "bgIsBecomeingTheNext",        nullptr,          0, &P::bgIsBecomeingTheNext},
};

// The monkeys' spots name a sprite in .body where the others give a rect, and each points to its
// own gate in .own, so that one monkey can be touched while the other is still jumping.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {647, 163, 102, 107}, .card = P::Card2, .sound = "zsms_ku.mp3",
     .react = &P::cryAction, .reopen = 2, .soundLast = true},
    {.light = P::Light2, .body = P::Monkey1, .react = &P::monkeyOneAction, .reopen = 2,
     .own = &P::monkeyOneCanTouch},
    {.light = P::Light3, .body = P::Monkey2, .react = &P::monkeyTwoAction, .reopen = 1.8f,
     .own = &P::monkeyTwoCanTouch},
    {.light = P::Light4, .rect = {861, 75, 90, 120}, .sound = "zsms_2-houzijiao.mp3",
     .reopen = 0.8f},
};

// A monkey's round of the orchard: where it lands and how long each leap takes.
struct Leap {
    eng::Vec2 to;
    float seconds;
};
// The last landing repeats the monkey's position in kArt, so that each round starts and ends in
// the same place. The same holds for the second table.
const Leap kMonkeyOneLeaps[] = {
    {{97, 427}, 0.5f}, {{446, 137}, 0.5f}, {{927, 398}, 0.5f}, {{665, 608}, 0.5f},
};
const Leap kMonkeyTwoLeaps[] = {
    {{927, 398}, 0.2f}, {{546, 137}, 0.5f}, {{97, 527}, 0.5f}, {{845, 620}, 0.6f},
};
// The sums of the leap times: 4 x 0.5 = 2.0 s, and 0.2 + 0.5 + 0.5 + 0.6 = 1.8 s. A shorter value
// would reopen the gate in mid-leap. The spots' .reopen times carry the same numbers.
constexpr float kMonkeyOneBack = 2.0f, kMonkeyTwoBack = 1.8f;

constexpr float kOpenAt = 39.5f;
constexpr float kTearGrow = 0.4f, kTearDrop = 0.01f;
// clang-format on

// The leaps in turn, the jump sound after each landing but the last (home again).
template <size_t N>
eng::Ref<eng::Action> leaps(const Leap (&way)[N], ZSMS_two* page) {
    // Four leaps give seven parts: four moves with three sounds between them. The calls hold a
    // plain pointer to the page, so the action must not outlive it.
    std::vector<eng::Ref<eng::Action>> parts;
    for (size_t i = 0; i < N; ++i) {
        parts.push_back(act::moveTo(way[i].seconds, way[i].to));
        if (i + 1 < N) parts.push_back(act::call([page] { page->jumpEffect(); }));
    }
    return act::sequence(std::move(parts));
}
}  // namespace

eng::Ref<eng::Scene> ZSMS_two::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_two> ZSMS_two::create() {
    return eng::create<ZSMS_two>();
}

bool ZSMS_two::init() {
    if (!initPage(Book::Zsms)) return false;
    monkeyOneCanTouch = true;
    monkeyTwoCanTouch = true;
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_three::scene, 1.0f},
              .backward = {nullptr, &ZSMS_one::scene, 1.0f},
              .openAt = kOpenAt,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    return true;
}

// One round takes 3 x 0.4 + 2 x 0.01 = 1.22 s, so both take 2.44 s. That is longer than the spot's
// .reopen of 2, so tears from an earlier touch can still be running and are stopped first.
void ZSMS_two::cryAction() {
    if (eng::Sprite* tears = art(Tears)) {
        tears->stopAllActions();
        tears->run(
            act::repeat(act::sequence(act::scaleTo(kTearGrow, 1.0f), act::scaleTo(kTearDrop, 0.0f),
                                      act::scaleTo(kTearGrow, 1.0f), act::scaleTo(kTearDrop, 0.0f),
                                      act::scaleTo(kTearGrow, 1.0f)),
                        2));
    }
    play("zsms_2-cry.mp3");
}

// Doesn't stop earlier leaps, so it relies on the gate to keep a second round from starting before
// the first ends. The timer is set even without a sprite, so the gate reopens in any case.
void ZSMS_two::monkeyOneAction() {
    if (eng::Sprite* monkey = art(Monkey1)) monkey->run(leaps(kMonkeyOneLeaps, this));
    scheduleOnce(
        "monkeyCanOpenTouch", [this](float) { monkeyCanOpenTouch(); }, kMonkeyOneBack);
}

// Works like monkeyOneAction, but under a timer name of its own, so that both monkeys can be away
// at once and each gate reopens at its own time.
void ZSMS_two::monkeyTwoAction() {
    if (eng::Sprite* monkey = art(Monkey2)) monkey->run(leaps(kMonkeyTwoLeaps, this));
    scheduleOnce(
        "monkeySecondOpenTouch", [this](float) { monkeySecondOpenTouch(); }, kMonkeyTwoBack);
}

void ZSMS_two::jumpEffect() {
    play("zsms_2-houzitiao2.mp3");
}
