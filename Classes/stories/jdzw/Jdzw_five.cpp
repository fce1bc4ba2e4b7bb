/*
 * Moves the background sprite about while the narration plays: a zoom, a pan and a return, with
 * the frog carried along as its child. The tables passed to build tie the handlers to their times
 * and to the single touch spot. The frog's wobble serves both the cue at 14 s and a tap on that
 * spot.
 */
#include "stories/jdzw/Jdzw_five.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_four.h"
#include "stories/jdzw/Jdzw_six.h"

namespace act = eng::act;
using P = Jdzw_five;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Frog has Bg as its parent, so its position is in the background's space and it zooms and pans
// with it.
const Art kArt[] = {
    // id        kind             picture              position         z   start        parent
    {P::Bg,     Art::Background, "jdzw_p5bg.jpg",     {512, 384},      10},
    {P::Frog,   Art::Frame,      "jdzw_p5qingwa.png", {334.5f, 421},   15, Art::Shown,  P::Bg},
    {P::Strip1, Art::Strip,      "jdzw_p5_1.png",     {293, 639},      15},
    {P::Strip2, Art::Strip,      "jdzw_p5_2.png",     {749, 666},      15},
    {P::Light,  Art::Light,      "lightseven.png",    {334, 396},      30},
};

// Touches open at 47 s, which is also kOpenAt, so the two have to change together. The turn
// follows 8 s later.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "jdzw_5-1.mp3",   1, &P::playTheFirstWordAndMusic},
    {14,    "qingwaAction",               nullptr,          0, &P::qingwaAction},
    {16,    "playTheSecondWordAndMusic1", "jdzw_5-2-1.mp3", 2, &P::playTheSecondWordAndMusic1},
    {29,    "playTheSecondWordAndMusic2", "jdzw_5-2-2.mp3"},
    {47,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {47,    "showAllLight",               nullptr,          0, &P::showAllLight},
    {55,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {307, 352, 60, 92}, .react = &P::qingwaAction, .reopen = 1.2f},
};
// clang-format on

constexpr float kOpenAt = 47;
}  // namespace

eng::Ref<eng::Scene> Jdzw_five::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_five> Jdzw_five::create() {
    return eng::create<Jdzw_five>();
}

bool Jdzw_five::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_six::scene, 0.8f},
              .backward = {"backBefore", &Jdzw_four::scene, 0.8f},
              .openAt = kOpenAt,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    return true;
}

// The view closes in on the frog.
void Jdzw_five::playTheFirstWordAndMusic() {
    // Zoom and move run side by side from 1 s to 11 s, so both are over before the pan at 16 s
    // moves the same sprite.
    if (eng::Sprite* bg = art(Bg)) {
        bg->run(act::scaleTo(10, 1.3f));
        bg->run(act::moveTo(10, {650, 350}));
    }
}

// Each round turns 6, -12 and 6 degrees, which adds up to zero, so the frog ends at the angle it
// began with. Three rounds of 0.6 s take 1.8 s.
void Jdzw_five::qingwaAction() {
    if (eng::Sprite* frog = art(Frog))
        frog->run(act::repeat(
            act::sequence(act::rotateBy(0.2f, 6), act::rotateBy(0.2f, -12), act::rotateBy(0.2f, 6)),
            3));
}

// The view pans across, rests, then goes back to the whole well.
void Jdzw_five::playTheSecondWordAndMusic1() {
    // Starting at 16 s, 3 s of panning and 13 s of rest lead to 32 s. bgChange then takes 15 s, so
    // the view is whole again at 47 s, just as touches open.
    if (eng::Sprite* bg = art(Bg))
        bg->run(act::sequence(act::moveTo(3, {360, 350}), act::delay(13),
                              act::call([this] { bgChange(); })));
}

void Jdzw_five::bgChange() {
    settle(Bg, 15);
}
