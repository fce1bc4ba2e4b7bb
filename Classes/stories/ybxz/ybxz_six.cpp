/*
 * Sets up a story page wholly from tables, with no animation of its own. The cues play the
 * narration, bring up the two strips of text, then show the lights and open touch; the two spots
 * each pair a light with a word card and a sound. The turns lead on to the ending page and back to
 * ybxz_five.
 */
#include "stories/ybxz/ybxz_six.h"

#include "stories/ybxz/ybxz_GameOverClass.h"
#include "stories/ybxz/ybxz_five.h"

using P = ybxz_six;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position     z
    {P::Bg,      Art::Background, "ybxz_p6bg.jpg",       {512, 384},  10},
    {P::Strip1,  Art::Strip,      "ybxz_p6_1.png",       {553, 668},  12},
    {P::Strip2,  Art::Strip,      "ybxz_p6_2.png",       {553, 668},  12},
    {P::Light1,  Art::Light,      "lightseven.png",      {961, 507},  50},
    {P::Light2,  Art::Light,      "lightseven.png",      {255, 119},  50},
    {P::Card7,   Art::Card,       "nyybxz_word0007.png", {900, 628},  50},
    {P::Card8,   Art::Card,       "nyybxz_word0008.png", {99, 207},   50},
};

// Moving the opening time means changing both 30s here and openAt in init(). The turn comes 8
// seconds later.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                    clip              strip  reaction
    {1,     "playTheFirstWordAndMusic1", "ybxz-6-1-1.mp3", 1},
    {12,    "playTheFirstWordAndMusic2", "ybxz-6-1-2.mp3"},
    {18,    "playTheSecondWordAndMusic", "ybxz-6-2.mp3",   2},
    {30,    "showLight",                 nullptr,          0, &P::showLight},
    {30,    "openTouchjudage",           nullptr,          0, &P::openTouchjudage},
    {38,    "bgIsBecomeingTheNext",      nullptr,          0, &P::bgIsBecomeingTheNext},
};

// A rect is x, y, width and height, and must surround its light: the first spans x 920 to 1021 and
// y 444 to 579, around Light1 at (961, 507). Moving a light in kArt means moving its rect here
// too.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {920, 444, 101, 135}, .card = P::Card7,
     .sound = "ybxz-yucha.mp3", .reopen = 0.78f},
    {.light = P::Light2, .rect = {140, 36, 237, 140}, .card = P::Card8,
     .sound = "ybxz-yuwang.mp3", .reopen = 0.78f},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_six::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_six> ybxz_six::create() {
    return eng::create<ybxz_six>();
}

bool ybxz_six::init() {
    // A failed base setup ends init() before any table is used.
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_GameOverClass::scene, 1.0f},
              .backward = {"backBefore", &ybxz_five::scene, 1.0f},
              .openAt = 30,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    return true;
}
