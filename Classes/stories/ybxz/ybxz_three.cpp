/*
 * Stages a bird's raid on a clam over the base's table-driven page. The first flight is started in
 * init() with delays inside the actions, while the strike and the shutting of the shell are run by
 * cues at 15 and 16.3 seconds. The sprites are moved by separate actions that agree only through
 * their durations, so a change to one delay usually needs matching changes in the others.
 */
#include "stories/ybxz/ybxz_three.h"

#include "engine/action/Actions.h"
#include "engine/effects/GridActions.h"
#include "stories/ybxz/ybxz_four.h"
#include "stories/ybxz/ybxz_two.h"

namespace act = eng::act;
using P = ybxz_three;

namespace {
// clang-format off
using Art = StoryPage::Art;

// The z values put the beak inside the shell: ClamShut at 12 lies behind the bird at 13 and the
// mud at 15 and 17, and ClamShutFront at 20 covers them. The three clam pictures share one
// position, so swapping them causes no jump.
const Art kArt[] = {
    // id               kind             picture                    position         z   start          parent    scale
    {P::Bg,            Art::Background, "ybxz_p3bg.jpg",           {512, 384},      10},
    {P::Splash,        Art::Frame,      "ybxz_p2niqiu.png",        {234, 208},      13, Art::Default,  P::kPage, 0.55f},
    {P::Bird,          Art::Frame,      "ybxz_p3niao.png",         {-50, 444},      13},
    {P::Mud,           Art::Frame,      "ybxz_p3niqiu.png",        {689, 409},      15, Art::Hidden},
    {P::ClamOpen,      Art::Frame,      "ybxz_p3ke0.png",          {706, 381.5f},   12},
    {P::ClamShut,      Art::Frame,      "ybxz_p3ke1.png",          {706, 381.5f},   12, Art::Hidden},
    {P::ClamShutFront, Art::Frame,      "ybxz_p3ke3.png",          {706, 381.5f},   20, Art::Hidden},
    {P::BeakMud,       Art::Frame,      "ybxz_p3niqiu_zuili.png",  {150, 268},      17, Art::Hidden},
    {P::Strip1,        Art::Strip,      "ybxz_p3_1.png",           {249, 600},      12},
    {P::Strip2,        Art::Strip,      "ybxz_p3_2.png",           {249, 586},      12},
    {P::Light,         Art::Light,      "lightseven.png",          {751, 392},      50},
    {P::Card4,         Art::Card,       "nyybxz_word0004.png",     {890, 504},      50},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "ybxz-3-1.mp3",   1},
    {15,    "niqiuShakeAction",           nullptr,          0, &P::niqiuShakeAction},
    {16.3f, "repleaceKeAction",           nullptr,          0, &P::repleaceKeAction},
    {17,    "playTheSecondWordAndMusic1", "ybxz-3-2-1.mp3", 2},
    {27,    "playTheSecondWordAndMusic2", "ybxz-3-2-2.mp3"},
    {38,    "showLight",                  nullptr,          0, &P::showLight},
    {38,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {46,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light, .rect = {595, 319, 255, 117}, .card = P::Card4,
     .sound = "ybxz_bang.mp3", .reopen = 0.75f},
};

const eng::Vec2 kAtTheClam{590, 645};
const eng::GridSize kGrid{10, 10};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_three::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_three> ybxz_three::create() {
    return eng::create<ybxz_three>();
}

bool ybxz_three::init() {
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "ImagesClassTwo.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_four::scene, 1.0f},
              .backward = {"backBefore", &ybxz_two::scene, 1.0f},
              .openAt = 38,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    // The bird swoops down, pecks up a beakful of mud and flies off with it.
    if (eng::Sprite* splash = art(Splash)) {
        splash->setFlipX(true);
        // The splash goes at 6.1 s, the moment the bird arrives and the beakful of mud appears.
        // The waves run beside this sequence and end at 6 s, just before it is hidden.
        splash->run(act::sequence(act::delay(6.1f), act::hide()));
        splash->run(act::gridWaves(6, kGrid, 2, 5, true, true));
    }
    // Bird and beakful are separate sprites that must keep step: both wait at the bottom until 7.1
    // s, then rise for 2 s. The mud stays 5 units to the right of the bird, from 150 against 145
    // to 285 against 280.
    if (eng::Sprite* bird = art(Bird))
        bird->run(act::sequence(act::delay(6), act::moveTo(0.1f, {145, 268}), act::delay(1),
                                act::moveTo(2, {280, 918})));
    if (eng::Sprite* beak = art(BeakMud))
        beak->run(act::sequence(act::delay(6.1f), act::show(), act::delay(1),
                                act::moveTo(2, {285, 918})));
    return true;
}

// The earlier flight ends at about 9.1 s, well before this cue at 15, so nothing else is moving
// the two sprites. The beakful arrives in 0.2 s, shakes for 1 s and is hidden at 1.18 s; the loose
// mud takes over at 1.2 s and slides for 0.5 s.
void ybxz_three::niqiuShakeAction() {
    if (eng::Sprite* bird = art(Bird)) bird->run(act::moveTo(0.2f, kAtTheClam));
    if (eng::Sprite* beak = art(BeakMud)) {
        beak->run(act::moveTo(0.2f, kAtTheClam));
        beak->run(act::sequence(act::delay(0.2f), act::gridShake(1, kGrid, 3, true)));
        beak->run(act::sequence(act::delay(1.18f), act::hide()));
    }
    if (eng::Sprite* mud = art(Mud))
        mud->run(act::sequence(act::delay(1.2f), act::show(), act::moveTo(0.5f, {676.5f, 400})));
}

// This cue comes 1.3 s after the strike, when the loose mud is already showing. The open shell and
// both shut halves change in one call, so the clam is not seen open and shut at once.
void ybxz_three::repleaceKeAction() {
    play("ybxz3-bangke.mp3");
    if (eng::Sprite* open = art(ClamOpen)) open->setVisible(false);
    for (int id : {ClamShut, ClamShutFront})
        if (eng::Sprite* shut = art(id)) shut->setVisible(true);
}
