/*
 * Runs a story page from three tables: the art to place, the cues to fire by time and the spots to
 * touch. init hands them to build, and from then on the reactions are reached through pointers in
 * the tables, not called by one another. Touch opens at 34.5 s, and 8 s later a cue turns the
 * page. Sprites are looked up by id through art, so build must come before a method that moves
 * one.
 */
#include "stories/hjhw/Four_ShaTiger.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/Five_ProudFox.h"
#include "stories/hjhw/Three_lieFox.h"

namespace act = eng::act;
using P = Four_ShaTiger;

namespace {
// clang-format off
using Art = StoryPage::Art;

// The ids are what art() and the spots use to find a sprite. Light2 spells out Art::Default, kPage
// and scale 1 only to reach the last column and carry its tag.
const Art kArt[] = {
    // id          kind             picture                position     z   start         parent    scale tag
    {P::Bg,       Art::Background, "hjhw_p4bg1.jpg",      {512, 384},  10},
    {P::Light1,   Art::Light,      "lightseven.png",      {231, 369},  50},
    {P::Light2,   Art::Light,      "lightseven.png",      {708, 223},  90, Art::Default, P::kPage, 1, P::kLight2Tag},
    {P::Strip1,   Art::Strip,      "hjhw_p4_1.png",       {700, 500},  30},
    {P::Strip2,   Art::Strip,      "p4_2.png",            {228, 72},   20},
    {P::Strip3,   Art::Strip,      "p4_3.png",            {825, 512},  21},
    {P::Card2,    Art::Card,       "nyhjhw_word0002.png", {437, 438},  50},
    {P::Card3,    Art::Card,       "nyhjhw_word0003.png", {740, 366},  50},
    {P::Bg2,      Art::Frame,      "p4bg2.png",           {860, 384},  20},
    {P::TigerEye, Art::Frame,      "p4eye1.png",          {234, 603},  20},
    {P::Fox,      Art::Frame,      "p4huli.png",          {712, 253},  19},
    {P::Wenhao1,  Art::Frame,      "p4wenhao1.png",       {432, 630},  20, Art::Hidden},
    {P::Wenhao2,  Art::Frame,      "p4wenhao2.png",       {432, 630},  20, Art::Hidden},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                    clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",  "hjhw_4-1.mp3", 1},
    {4.3f,  "tigerAction",               nullptr,        0, &P::tigerAction},
    {6,     "showWenhaoFirst",           "hjhw_wenhao.mp3", 0, &P::showWenhaoFirst},
    {6.5f,  "showWenhaoSecond",          nullptr,        0, &P::showWenhaoSecond},
    {14,    "playTheSecondWordAndMusic", "hjhw_4-2.mp3", 2},
    {23.5f, "playTheThirdWordAndMusic",  "hjhw_4-3.mp3", 3},
    {34.5f, "showLight",                 nullptr,        0, &P::showLight},
    {34.5f, "canOpenTouch",              nullptr,        0, &P::canOpenTouch},
    {42.5f, "bgIsBecomeingha",           nullptr,        0, &P::bgIsBecomeingha},
};

// The first spot is bounded by a rect, while the second names the fox sprite through .body and
// gives no rect.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {89, 197, 280, 400}, .card = P::Card2,
     .sound = "hjhw_tiger.mp3", .reopen = 0.8f},
    // The fox leaves for good, and the tiger's spot stays open meanwhile.
    {.light = P::Light2, .body = P::Fox, .react = &P::foxIsRun, .reopen = P::kNever,
     .own = &P::foxCanRun, .shared = StoryPage::Gate::Keeps},
};

constexpr float kWenhaoShown = 1.3f;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Four_ShaTiger::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Four_ShaTiger> Four_ShaTiger::create() {
    return eng::create<Four_ShaTiger>();
}

bool Four_ShaTiger::init() {
    if (!HJHW_BaseScene::init()) return false;
    // The .forward name repeats the operation of the last cue, and .openAt repeats the 34.5 s of
    // the showLight and canOpenTouch cues, so change each pair together.
    build<P>(this,
             {.atlases = {"hjhw_otherImages.plist", "Four_ShaTiger.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingha", &Five_ProudFox::scene, 0.8f},
              .backward = {"backBefore", &Three_lieFox::scene, 0.8f},
              .openAt = 34.5f},
             kArt, kCues, kSpots);
    return true;
}

void Four_ShaTiger::tigerAction() {
    playFrames(TigerEye, "p4eye%d.png", 1, 4, 0.17f, 2);
}

void Four_ShaTiger::showWenhaoFirst() {
    if (eng::Sprite* q = art(Wenhao1)) q->setVisible(true);
}

void Four_ShaTiger::showWenhaoSecond() {
    if (eng::Sprite* q = art(Wenhao2))
        q->run(act::sequence(act::show(), act::delay(kWenhaoShown), act::hide()));
    // Wenhao1 is hidden here and not where it was shown: it appears at 6 s, Wenhao2 at 6.5 s, and
    // both go at 6.5 + 1.3 = 7.8 s.
    if (eng::Sprite* q = art(Wenhao1)) q->run(act::sequence(act::delay(kWenhaoShown), act::hide()));
}

// Three moves of 0.2 s take the fox from x 712 to 1116 in 0.6 s. run only starts them, so the
// sound begins with the first step, and it is played even when there is no fox sprite.
void Four_ShaTiger::foxIsRun() {
    if (eng::Sprite* fox = art(Fox))
        fox->run(act::sequence(act::moveTo(0.2f, {773, 245}), act::moveTo(0.2f, {858, 250}),
                               act::moveTo(0.2f, {1116, 201})));
    play("hjhw_5-walkout.wav");
}
