/*
 * Sets up a narrated page whose clapping hand is shown twice over: once as part of the story and
 * again on request. init passes the picture, cue and spot tables to build, with the pages before
 * and after. The cues start the first narration at 1 s and the clapping at 2 s, and from 39.5 s
 * the two spots can be touched until the page turns at 47.5 s.
 */
#include "stories/zsms/ZSMS_six.h"

#include "stories/zsms/ZSMS_GameOverClass.h"
#include "stories/zsms/ZSMS_five.h"

using P = ZSMS_six;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position     z
    {P::Bg,      Art::Background, "zsms_p6bg.jpg",       {512, 384},  10},
    {P::Strip1,  Art::Strip,      "zsms_p6_1.png",       {811, 136},  12},
    {P::Strip2,  Art::Strip,      "zsms_p6_2.png",       {811, 136},  12},
    {P::Hand,    Art::Frame,      "zsms_p6shou1.png",    {705, 651},  12},
    {P::Light1,  Art::Light,      "lightseven.png",      {717, 534},  50},
    {P::Light2,  Art::Light,      "lightseven.png",      {396, 488},  50},
    {P::Card7,   Art::Card,       "nyzsms_word0007.png", {803, 521},  50},
    {P::Card6,   Art::Card,       "nyzsms_word0006.png", {427, 616},  50},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",   "zsms_6-1.mp3", 1},
    {2,     "handAction",                 nullptr,        0, &P::handAction},
    {20.5f, "playTheSecondWordAndMusic",  "zsms_6-2.mp3", 2},
    {39.5f, "showLight",                  nullptr,        0, &P::showLight},
    {39.5f, "openTouchjudage",            nullptr,        0, &P::openTouchjudage},
    {47.5f, "bgIsBecomeingTheNext",       nullptr,        0, &P::bgIsBecomeingTheNext},
};

// The first light goes with Card7 and the second with Card6, so the numbers of lights and cards
// don't run in step. Only the first spot has a reaction beyond its card and sound.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {662, 568, 72, 135}, .card = P::Card7, .sound = "zsms_xiao.mp3",
     .react = &P::handAction, .after = 0.75f, .reopen = 1.4f},
    {.light = P::Light2, .rect = {361, 466, 85, 113}, .card = P::Card6, .sound = "zsms_si.mp3",
     .reopen = 0.75f},
};

constexpr float kOpenAt = 39.5f;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_six::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_six> ZSMS_six::create() {
    return eng::create<ZSMS_six>();
}

bool ZSMS_six::init() {
    if (!initPage(Book::Zsms)) return false;
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "ImagesClassSix.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_GameOverClass::scene, 1.0f},
              .backward = {nullptr, &ZSMS_five::scene, 1.0f},
              .openAt = kOpenAt,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    return true;
}

// Called by the cue at 2 s and by a touch on the first spot. Stopping the hand's actions first
// makes a repeated call start the clapping over, instead of leaving two runs to change the same
// picture.
void ZSMS_six::handAction() {
    if (eng::Sprite* hand = art(Hand)) hand->stopAllActions();
    playFrames(Hand, "zsms_p6shou%d.png", 1, 2, 0.15f, 4);
    play("zsms_6-houzijiao.mp3");
}
