/*
 * Shows a page where the paw moves on two occasions: from 9 to 12 s by cue, and for 1.5 s when the
 * tiger is touched. Both use tigerAction, which loops without end, so each start needs a later
 * stopTigerAction. Touch opens at 29 s, well after the cued stop, so the two runs don't meet. At
 * 37 s the page turns to the ending.
 */
#include "stories/hjhw/Six_End.h"

#include "stories/hjhw/Five_ProudFox.h"
#include "stories/hjhw/NYGameOver.h"

using P = Six_End;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Paw and TigerLight sit at the same point, with the light at z 100 above the paw at 12, so move
// them together.
const Art kArt[] = {
    // id            kind             picture                position          z
    {P::Bg,         Art::Background, "hjhw_p6bg.jpg",       {512, 384},       10},
    {P::FoxLight,   Art::Light,      "lightseven.png",      {846, 612},       50},
    {P::Card2,      Art::Card,       "nyhjhw_word0002.png", {575, 215},       50},
    {P::Card3,      Art::Card,       "nyhjhw_word0003.png", {714, 694},       50},
    {P::Strip1,     Art::Strip,      "p6_1.png",            {294, 657},       12},
    {P::Strip2,     Art::Strip,      "p6_2.png",            {300, 628},       12},
    {P::Paw,        Art::Frame,      "p6shou1.png",         {364, 254.5f},    12},
    {P::TigerLight, Art::Light,      "lightseven.png",      {364, 254.5f},    100},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                    clip            strip  reaction
    {1,     "playTheFirstWordAndEffect", "hjhw_6-1.mp3", 1},
    {9,     "tigerAction",               nullptr,        0, &P::tigerAction},
    {12,    "stopTigerAction",           nullptr,        0, &P::stopTigerAction},
    {12,    "playTheSecond",             "hjhw_6-2.mp3", 2},
    {29,    "showLight",                 nullptr,        0, &P::showLight},
    {29,    "canOpenTouch",              nullptr,        0, &P::canOpenTouch},
    {37,    "bgIsBecomeingTheNext",      nullptr,        0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::TigerLight, .rect = {102, 0, 350, 500}, .card = P::Card2,
     .sound = "hjhw_tiger.mp3", .react = &P::tigerTouched, .reopen = 1.7f},
    {.light = P::FoxLight, .rect = {749, 492, 170, 190}, .card = P::Card3,
     .sound = "hjhw_huli.mp3", .reopen = 0.75f},
};

// Shorter than the 1.7 s .reopen of the tiger's spot, so that the paw has stopped before another
// touch can start it; keep that order if either value changes.
constexpr float kTouchedPaw = 1.5f;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Six_End::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Six_End> Six_End::create() {
    return eng::create<Six_End>();
}

bool Six_End::init() {
    if (!HJHW_BaseScene::init()) return false;
    build<P>(this,
             {.atlases = {"hjhw_otherImages.plist", "Six_end.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &NYGameOver::scene, 0.8f},
              .backward = {"backbefore", &Five_ProudFox::scene, 0.8f},
              .openAt = 29},
             kArt, kCues, kSpots);
    return true;
}

void Six_End::tigerAction() {
    playFrames(Paw, "p6shou%d.png", 1, 3, 0.25f, eng::Node::kForever);
}

// The paw keeps whatever frame it shows.
void Six_End::stopTigerAction() {
    // Ends every action on the paw, not just the frame loop, so a move added to it would stop too.
    if (eng::Sprite* paw = art(Paw)) paw->stopAllActions();
}

void Six_End::tigerTouched() {
    tigerAction();
    // The callback looks the paw up again through art when it fires, so no sprite pointer is held
    // for the 1.5 s.
    scheduleOnce(
        "stopTigerAction", [this](float) { stopTigerAction(); }, kTouchedPaw);
}
