/*
 * Builds a narrated page from three tables, the pictures, the timed cues and the touch spot, which
 * init hands to build along with the neighbouring pages. The cues run two narration clips, then
 * show the light and open touch at 36.5 s, and turn the page 8 s later. Two motions run beside
 * that timeline: the background zooms out for 10 s, and a timer makes the eye glance.
 */
#include "stories/zsms/ZSMS_four.h"

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_five.h"
#include "stories/zsms/ZSMS_three.h"

namespace act = eng::act;
using P = ZSMS_four;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position     z   start          parent    scale
    {P::Bg,      Art::Background, "zsms_p4bg.jpg",       {512, 384},  10, Art::Default,  P::kPage, 1.3f},
    {P::Strip1,  Art::Strip,      "zsms_p4_1.png",       {858, 277},  12},
    {P::Strip2,  Art::Strip,      "zsms_p4_2.png",       {863, 277},  12},
    {P::Eye,     Art::Frame,      "zsms_p4eye1.png",     {505, 357},  15, Art::Default,  P::Bg},
    {P::Light,   Art::Light,      "lightseven.png",      {838, 471},  50},
    {P::Card4,   Art::Card,       "nyzsms_word0004.png", {670, 528},  50},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",   "zsms_4-1.mp3", 1},
    {23.5f, "playTheSecondWordAndMusic",  "zsms_4-2.mp3", 2},
    {36.5f, "showLight",                  nullptr,        0, &P::showLight},
    {36.5f, "openTouchjudage",            nullptr,        0, &P::openTouchjudage},
    {44.5f, "bgIsBecomeingTheNext",       nullptr,        0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {792, 425, 191, 100}, .card = P::Card4, .sound = "zsms_guozi.mp3",
     .reopen = 0.76f},
};

constexpr float kOpenAt = 36.5f;
constexpr float kZoomOut = 10;
constexpr float kEyeEvery = 4;
constexpr int kGlances = 3;
// These points are in the background's space, since the eye is its child. kEyeHome repeats the
// eye's position in kArt; if the two differ, the eye comes to rest in a new place after its first
// glance.
const eng::Vec2 kEyeBend{495, 350}, kEyeAside{480, 359}, kEyeHome{505, 357};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_four::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_four> ZSMS_four::create() {
    return eng::create<ZSMS_four>();
}

bool ZSMS_four::init() {
    if (!initPage(Book::Zsms)) return false;
    // Three glances, at 4, 8 and 12 s; then the eye stays still.
    schedule(
        "eyeLeftAction", [this](float) { eyeLeftAction(); }, kEyeEvery, kGlances);
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_five::scene, 1.0f},
              .backward = {nullptr, &ZSMS_three::scene, 1.0f},
              .openAt = kOpenAt,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    if (eng::Sprite* bg = art(Bg)) bg->run(act::scaleTo(kZoomOut, 1.0f));
    return true;
}

// Starts two sequences on the eye at once, kept apart by their delays: the first moves it aside in
// 0.4 s and holds until 0.7 s, the second waits out those 0.7 s and brings it home at 1.1 s.
// Change one length and the other must follow.
void ZSMS_four::eyeLeftAction() {
    eng::Sprite* eye = art(Eye);
    if (!eye) return;
    eye->run(act::sequence(act::bezierTo(0.4f, kEyeBend, kEyeBend, kEyeAside), act::delay(0.3f)));
    eye->run(act::sequence(act::delay(0.7f), act::bezierTo(0.4f, kEyeBend, kEyeBend, kEyeHome),
                           act::delay(0.3f)));
}
