/*
 * Runs a table-driven story page whose background zooms and pans from the moment it is built. Cues
 * set off the hand and, later, the rippling mud; the one touch spot replays the hand, so
 * handAction() serves both the clock and the child. Touches are logged and then passed on to the
 * base page.
 */
#include "stories/ybxz/ybxz_two.h"

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/effects/GridActions.h"
#include "stories/ybxz/ybxz_one.h"
#include "stories/ybxz/ybxz_three.h"

namespace act = eng::act;
using P = ybxz_two;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position          z   start             parent  scale
    {P::Bg,      Art::Background, "ybxz_p2bg.jpg",       {662, 284},       10, Art::Default,     P::kPage, 1.3f},
    {P::Strip1,  Art::Strip,      "ybxz_p2_1.png",       {762, 637},       12},
    {P::Strip2,  Art::Strip,      "ybxz_p2_2.png",       {762, 637},       12},
    {P::Mud,     Art::Frame,      "ybxz_p2niqiu.png",    {870, 241},       12, Art::Transparent, P::Bg},
    {P::Hand,    Art::Frame,      "ybxz_p2shou1.png",    {359.5f, 593.5f}, 12, Art::Default,     P::Bg},
    {P::Light,   Art::Light,      "lightseven.png",      {372, 610},       50},
    {P::Card3,   Art::Card,       "nyybxz_word0003.png", {96, 592},        50},
};

// The mud starts at 34.5 and its longest effect lasts 5 s, so it is done at 39.5, when the lights
// and touch come on. That time is repeated as openAt in init().
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "ybxz-2-1.mp3",   1},
    {8,     "handAction",                 nullptr,          0, &P::handAction},
    {19,    "playTheSecondWordAndMusic1", "ybxz-2-2-1.mp3", 2},
    {32,    "playTheSecondWordAndMusic2", "ybxz-2-2-2.mp3"},
    {34.5f, "niqiuAction",                nullptr,          0, &P::niqiuAction},
    {39.5f, "showLight",                  nullptr,          0, &P::showLight},
    {39.5f, "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {47.5f, "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

// The reaction's frames last 2 x 0.15 x 2 = 0.6 s, the same as the after value, and the gate
// reopens at 1.3 s, once the hand has stopped. Slower or longer frames in handAction() need these
// two times looked at again.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {317, 501, 114, 193}, .card = P::Card3,
     .sound = "ybxz-yuweng.mp3", .react = &P::handAction, .after = 0.6f, .reopen = 1.3f},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_two::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_two> ybxz_two::create() {
    return eng::create<ybxz_two>();
}

bool ybxz_two::init() {
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "ImagesClassTwo.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_three::scene, 1.0f},
              .backward = {"backBefore", &ybxz_one::scene, 1.0f},
              .openAt = 39.5f,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    // The camera follows the fisherman in, looks closer, and steps back out.
    if (eng::Sprite* bg = art(Bg))
        bg->run(act::sequence(act::spawn(act::moveTo(8, {512, 384}), act::scaleTo(8, 1.0f)),
                              act::delay(5.5f),
                              act::spawn(act::moveBy(3, {60, 60}), act::scaleTo(3, 1.2f)),
                              act::delay(3), act::moveBy(2, {-100, -20}), act::delay(3),
                              act::spawn(act::moveTo(10, {512, 384}), act::scaleTo(10, 1.0f))));
    return true;
}

void ybxz_two::touchBegan(eng::Vec2 p) {
    eng::log("%f,%f", p.x, p.y);
    // The override must pass the touch on, or the base's own touch handling would not run on this
    // page.
    StoryPage::touchBegan(p);
}

void ybxz_two::handAction() {
    playFrames(Hand, "ybxz_p2shou%d.png", 1, 2, 0.15f, 2);
    play("ybxz2-yucha.mp3");
}

void ybxz_two::niqiuAction() {
    play("ybxz2-niqiu.mp3");
    if (eng::Sprite* mud = art(Mud)) {
        // Mud starts transparent in kArt, so the fade is what reveals it. The fade and the waves
        // run side by side, and the ripple goes on for 3.5 s after the mud is fully visible.
        mud->run(act::fadeIn(1.5f));
        mud->run(act::gridWaves(5, {10, 10}, 2, 5, true, true));
    }
}
