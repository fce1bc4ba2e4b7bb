/*
 * Keeps the fox and the tiger moving from the moment the page is built, plays one narration clip
 * and opens two touch spots at 12 s. Unlike the rest of the art, the two lights aren't in the
 * table: init makes them with showLightSprite and registers them under their ids. They time
 * themselves, so no cue shows them. The page turns at 20 s.
 */
#include "stories/hjhw/Three_lieFox.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/Four_ShaTiger.h"
#include "stories/hjhw/Two_FoxCome.h"

namespace act = eng::act;
using P = Three_lieFox;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Fox and FoxLegs share one position and differ in z, 20 over 13, so the legs are drawn behind.
// idle repeats the fox's coordinates, so a new position has to be entered there too.
const Art kArt[] = {
    // id           kind             picture                position            z
    {P::Bg,        Art::Background, "hjhw_p3bg.jpg",       {512, 384},         10},
    {P::Card2,     Art::Card,       "nyhjhw_word0002.png", {360, 697},         50},
    {P::Card3,     Art::Card,       "nyhjhw_word0003.png", {851, 108},         50},
    {P::Fox,       Art::Frame,      "hjhw_p3huli.png",     {920.5f, 302.5f},   20},
    {P::FoxLegs,   Art::Frame,      "hjhw_p3tui.png",      {920.5f, 302.5f},   13},
    {P::TigerHead, Art::Frame,      "hjhw_p3tou.png",      {193, 508},         13},
    {P::TigerEyes, Art::Frame,      "hjhw_p3yanjing.png",  {122, 599},         13},
    {P::Strip,     Art::Strip,      "hjhw_p3_1.png",       {733, 457},         100},
};

// The lights come up by themselves when touch opens.
constexpr float kOpenAt = 12;

const StoryPage::Cue<P> kCues[] = {
    // time    operation        clip            strip  reaction
    {1,       "theFirst",      "hjhw_3-1.mp3", 1},
    {kOpenAt, "canOpenTouch",  nullptr,        0, &P::canOpenTouch},
    {20,      "bgIsBecomeing", nullptr,        0, &P::bgIsBecomeing},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {147, 132, 300, 400}, .body = P::TigerHead, .card = P::Card2,
     .sound = "hjhw_tiger.mp3", .reopen = 0.75f},
    {.light = P::Light2, .body = P::Fox, .card = P::Card3, .sound = "hjhw_huli.mp3",
     .reopen = 0.75f},
};

// There and back, over and over, from the moment the page is built.
constexpr int kIdleRounds = 10000;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Three_lieFox::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Three_lieFox> Three_lieFox::create() {
    return eng::create<Three_lieFox>();
}

bool Three_lieFox::init() {
    if (!HJHW_BaseScene::init()) return false;
    build<P>(this,
             {.atlases = {"hjhw_otherImages.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeing", &Four_ShaTiger::scene, 1.0f},
              .backward = {"backbefore", &Two_FoxCome::scene, 0.8f},
              .openAt = kOpenAt},
             kArt, kCues, kSpots);
    // The art table has no rows for the lights, so they are entered here under the ids that kSpots
    // names. showLightSprite falls back to an empty sprite, so refOf isn't handed a null.
    setArt(Light1, eng::refOf(showLightSprite({269, 426}, kOpenAt, kLight1Tag)));
    setArt(Light2, eng::refOf(showLightSprite({910, 307}, kOpenAt, kLight2Tag)));
    idle();
    return true;
}

void Three_lieFox::idle() {
    // Each loop either turns by equal and opposite angles or goes between two fixed points, so
    // nothing drifts over the rounds. The shortest round is 0.2 s, and 10000 of them last 2000 s,
    // far past the page turn at 20 s.
    auto loop = [](eng::Node* n, eng::Ref<eng::Action> there, eng::Ref<eng::Action> back) {
        if (n) n->run(act::repeat(act::sequence(there, back), kIdleRounds));
    };
    eng::Sprite* fox = art(Fox);
    // Turning and bobbing are separate loops on the same sprite: they can run at once, since one
    // changes the angle and the other the position.
    loop(fox, act::rotateBy(1, 2), act::rotateBy(1, -2));
    loop(fox, act::moveTo(0.1f, {920.5f, 305.5f}), act::moveTo(0.1f, {920.5f, 302.5f}));
    loop(art(FoxLegs), act::rotateBy(0.1f, 3), act::rotateBy(0.1f, -3));
    loop(art(TigerHead), act::rotateBy(2, 4), act::rotateBy(2, -4));
    loop(art(TigerEyes), act::moveTo(2, {120, 599}), act::moveTo(2, {124, 603}));
}
