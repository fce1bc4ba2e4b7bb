/*
 * Runs the story's first page: a clip as the page is set up, three narration cues, a touch spot
 * from 38.5 s and the page turn at 46.5 s. init starts two eye timers, gives the picture, cue and
 * spot tables to build, and then lets the background settle. The eyes keep to their own timers and
 * take no part in the cue timeline, while a touch on the spot leads to monkeyAction.
 */
#include "stories/zsms/ZSMS_one.h"

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_two.h"

namespace act = eng::act;
using P = ZSMS_one;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id             kind             picture                 position       z   start          parent  scale
    {P::Bg,          Art::Background, "zsms_p1bg.jpg",        {712, 554},    10, Art::Default,  P::kPage, 1.5f},
    {P::Strip1,      Art::Strip,      "zsms_p1_1.png",        {772, 330},    12},
    {P::Strip2,      Art::Strip,      "zsms_p1_2.png",        {772, 330},    12},
    {P::Light,       Art::Light,      "lightseven.png",       {733, 642},    50},
    {P::Card1,       Art::Card,       "nyzsms_word0001.png",  {536, 699},    50},
    {P::Monkey,      Art::Frame,      "zsms_p1houzi1.png",    {683, 566},    15, Art::Default,  P::Bg},
    {P::KeeperEyes,  Art::Frame,      "zsms_p1eye.png",       {326, 303},    15, Art::Default,  P::Bg},
    {P::MonkeyEyeA,  Art::Frame,      "zsms_p1eye_houzi.png", {124, 609},    15, Art::Default,  P::Bg},
    {P::MonkeyEyeB,  Art::Frame,      "zsms_p1eye_houzi.png", {130, 612},    15, Art::Default,  P::Bg},
};

// The narration at 19 s names no strip of its own. The light and the touch opening share one time,
// which kOpenAt repeats, so the three are to be changed together.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip               strip  reaction
    {3,     "playTheFirstWordAndMusic1",  "zsms_1-1-1.mp3",  1},
    {19,    "playTheFirstWordAndMusic2",  "zsms_1-1-2.mp3"},
    {24.5f, "playTheSecondWordAndMusic",  "zsms_1-2.mp3",    2},
    {38.5f, "showLight",                  nullptr,           0, &P::showLight},
    {38.5f, "openTouchjudage",            nullptr,           0, &P::openTouchjudage},
    {46.5f, "bgIsBecomeingTheNext",       nullptr,           0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {574, 465, 331, 288}, .card = P::Card1, .sound = "zsms_monkey.mp3",
     .react = &P::monkeyAction, .after = 0.8f, .reopen = 0.8f},
};

constexpr float kOpenAt = 38.5f;
constexpr float kSettle = 15;
constexpr float kEyeEvery = 1.5f, kMonkeyEyeEvery = 1.7f, kGlance = 0.2f;
// Both homes repeat the positions in kArt, in the background's space. The away points lie on
// opposite sides, so one eye moves left and down while the other moves right and up.
const eng::Vec2 kEyeAHome{124, 609}, kEyeAAway{113, 606};
const eng::Vec2 kEyeBHome{130, 612}, kEyeBAway{139, 619};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_one::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_one> ZSMS_one::create() {
    return eng::create<ZSMS_one>();
}

bool ZSMS_one::init() {
    if (!initPage(Book::Zsms)) return false;
    // The eyes glance from the start, before any narration, until the page is left.
    schedule(
        "eyeAction", [this](float) { eyeAction(); }, kEyeEvery);
    schedule(
        "monkeyEyeAction", [this](float) { monkeyEyeAction(); }, kMonkeyEyeEvery);
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "zsms_Imgesone.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_two::scene, 1.0f},
              .openAt = kOpenAt,
              .analytics = "ZSMS_one",
              .startsMusic = true,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    play("zsms_timu.mp3");
    settle(Bg, kSettle);
    return true;
}

// The three steps add up to nothing, 3 - 6 + 3 = 0, so the eyes end where they began however often
// this runs. Two rounds of 0.6 s take 1.2 s and finish before the next call at 1.5 s.
void ZSMS_one::eyeAction() {
    eng::Sprite* eyes = art(KeeperEyes);
    if (!eyes) return;
    eyes->run(act::repeat(act::sequence(act::moveBy(kGlance, {3, 0}), act::moveBy(kGlance, {-6, 0}),
                                        act::moveBy(kGlance, {3, 0})),
                          2));
}

// Moves to fixed points instead of by offsets, so each glance ends exactly at home. Two rounds of
// 0.4 s take 0.8 s of the 1.7 s between calls.
void ZSMS_one::monkeyEyeAction() {
    auto glance = [](eng::Sprite* eye, eng::Vec2 away, eng::Vec2 home) {
        if (!eye) return;
        eye->run(
            act::repeat(act::sequence(act::moveTo(kGlance, away), act::moveTo(kGlance, home)), 2));
    };
    glance(art(MonkeyEyeA), kEyeAAway, kEyeAHome);
    glance(art(MonkeyEyeB), kEyeBAway, kEyeBHome);
}

// Stops a run still in progress before starting the frames again, so that two runs don't set the
// monkey's picture in turn.
void ZSMS_one::monkeyAction() {
    if (eng::Sprite* monkey = art(Monkey)) monkey->stopAllActions();
    playFrames(Monkey, "zsms_p1houzi%d.png", 1, 3, 0.25f, 2);
    play("zsms_1-houzijiao.mp3");
}
