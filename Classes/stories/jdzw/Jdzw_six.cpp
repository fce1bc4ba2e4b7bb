/*
 * Plays three clips while the background eases out of a close view, then opens one touch spot
 * before the turn to the ending page. Nearly all of it is data: build takes the tables, and the
 * cues call the base page directly or through one-line wrappers. The drift is the one movement
 * init starts itself, once build has run.
 */
#include "stories/jdzw/Jdzw_six.h"

#include "stories/jdzw/Jdzw_GameOverClass.h"
#include "stories/jdzw/Jdzw_five.h"

using P = Jdzw_six;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Bg starts off centre at scale 1.5, the close view that settle eases away from. Its parent is
// written out because the scale column comes after it.
const Art kArt[] = {
    // id        kind             picture              position      z   start          parent    scale
    {P::Bg,     Art::Background, "jdzw_p6bg.jpg",     {712, 284},   10, Art::Default,  P::kPage, 1.5f},
    {P::Strip1, Art::Strip,      "jdzw_p6_1.png",     {743, 656},   15},
    {P::Strip2, Art::Strip,      "jdzw_p6_2.png",     {757, 633},   15},
    {P::Light,  Art::Light,      "lightseven.png",    {823, 274},   30},
    {P::Card5,  Art::Card,       "jdzw_word0005.png", {777, 319},   50},
};

// The third clip names no strip of its own. Touches open at 37.5 s, which has to stay equal to
// kOpenAt, and the turn comes 8 s later.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "jdzw_6-1.mp3",   1},
    {11.5f, "playTheSecondWordAndMusic1", "jdzw_6-2-1.mp3", 2},
    {26.5f, "playTheSecondWordAndMusic2", "jdzw_6-2-2.mp3"},
    {37.5f, "showLight",                  nullptr,          0, &P::showLight},
    {37.5f, "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {45.5f, "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

// With no .react, this spot names just a card and a sound. Its rect covers x 727 to 937 and y 121
// to 411, around the light at (823, 274).
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {727, 121, 210, 290}, .card = P::Card5, .sound = "jdzw_jing.mp3",
     .reopen = 0.78f},
};
// clang-format on

constexpr float kOpenAt = 37.5f;
// Runs from init, so it ends at about 25 s, shortly before the clip at 26.5 s.
constexpr float kDrift = 25;  // the view rises out of the well
}  // namespace

eng::Ref<eng::Scene> Jdzw_six::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_six> Jdzw_six::create() {
    return eng::create<Jdzw_six>();
}

bool Jdzw_six::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_GameOverClass::scene, 0.8f},
              .backward = {"backBefore", &Jdzw_five::scene, 0.8f},
              .openAt = kOpenAt,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    settle(Bg, kDrift);
    return true;
}
