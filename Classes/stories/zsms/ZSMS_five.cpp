/*
 * Builds a story page from tables and gives it one staged reaction: a touched nut drops, flies off
 * and returns to its place. That reaction is a chain of three methods, the first scheduling the
 * other two, which share the nut sprite and the positions and times kept as constants. The other
 * spots need only a sound or a card, so the table covers them.
 */
#include "stories/zsms/ZSMS_five.h"

#include "engine/action/Actions.h"
#include "stories/zsms/ZSMS_four.h"
#include "stories/zsms/ZSMS_six.h"

namespace act = eng::act;
using P = ZSMS_five;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id         kind             picture                position        z   start
    {P::Bg,      Art::Background, "zsms_p5bg.jpg",       {512, 384},     10},
    {P::Strip1,  Art::Strip,      "zsms_p5_1.png",       {598, 631},     12},
    {P::Strip2,  Art::Strip,      "zsms_p5_2.png",       {598, 631},     12},
    {P::Nut,     Art::Frame,      "zsms_p5jianguo.png",  {972.5f, 623},  15},
    {P::Eyes,    Art::Frame,      "zsms_p5yanjing.png",  {941, 200},     15, Art::Hidden},
    {P::Light1,  Art::Light,      "lightseven.png",      {972.5f, 623},  50},
    {P::Light2,  Art::Light,      "lightseven.png",      {655, 393},     50},
    {P::Light3,  Art::Light,      "lightseven.png",      {86, 129},      50},
    {P::Light4,  Art::Light,      "lightseven.png",      {673, 167},     50},
    {P::Card5,   Art::Card,       "nyzsms_word0005.png", {689, 493},     50},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",   "zsms_5-1.mp3", 1},
    {11.5f, "playTheSecondWordAndMusic",  "zsms_5-2.mp3", 2},
    {31.5f, "showLight",                  nullptr,        0, &P::showLight},
    {31.5f, "openTouchjudage",            nullptr,        0, &P::openTouchjudage},
    {39.5f, "bgIsBecomeingTheNext",       nullptr,        0, &P::bgIsBecomeingTheNext},
};

// The nut's spot reopens at 0.65 s, just after resavePosition() has put the nut back at 0.6 s. An
// earlier reopening would let a new touch start while the old round was still running.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .body = P::Nut, .react = &P::theFirstAction, .reopen = 0.65f},
    {.light = P::Light2, .rect = {559, 298, 220, 188}, .card = P::Card5, .sound = "zsms_san.mp3",
     .reopen = 0.76f},
    {.light = P::Light3, .rect = {22, 76, 164, 122}, .sound = "zsms_5-monkey1.mp3", .reopen = 0.9f},
    {.light = P::Light4, .rect = {631, 10, 250, 300}, .sound = "zsms_5-monkey2.mp3", .reopen = 0.9f},
};

// The cue rows for the lights and for touch write 31.5 out again, so changing this constant alone
// would not move them.
constexpr float kOpenAt = 31.5f;
const eng::Vec2 kNutHome{972.5f, 623}, kNutFallen{994, 339};
constexpr float kFall = 0.2f, kFlyAfter = 0.2f, kBackAfter = 0.6f;
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ZSMS_five::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_five> ZSMS_five::create() {
    return eng::create<ZSMS_five>();
}

bool ZSMS_five::init() {
    if (!initPage(Book::Zsms)) return false;
    build<P>(this,
             {.atlases = {"zsms_otherImage.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ZSMS_six::scene, 1.0f},
              .backward = {nullptr, &ZSMS_four::scene, 1.0f},
              .openAt = kOpenAt,
              .buttonsFirst = false,
              .homePressedOnRelease = true},
             kArt, kCues, kSpots);
    return true;
}

// Both delays count from the touch: the nut lands at 0.2 s, secondAction() starts then, and
// resavePosition() follows at 0.6 s. The eyes show from 0.18 s, just before the landing, until
// 0.48 s. Old actions are stopped first so that a leftover move or hide cannot disturb the new
// round.
void ZSMS_five::theFirstAction() {
    if (eng::Sprite* nut = art(Nut)) {
        nut->stopAllActions();
        nut->run(act::moveTo(kFall, kNutFallen));
    }
    play("zsms_5-xialuo.mp3");
    if (eng::Sprite* eyes = art(Eyes)) {
        eyes->stopAllActions();
        eyes->run(act::sequence(act::delay(0.18f), act::show(), act::delay(0.3f), act::hide()));
    }
    scheduleOnce(
        "secondAction", [this](float) { secondAction(); }, kFlyAfter);
    scheduleOnce(
        "resavePosition", [this](float) { resavePosition(); }, kBackAfter);
}

void ZSMS_five::secondAction() {
    eng::Sprite* nut = art(Nut);
    if (!nut) return;
    nut->stopAllActions();
    // The fall and this call are both due at 0.2 s, so stopping the actions may cut the fall just
    // short; setting the position makes the arc start from the same point each time.
    nut->setPosition(kNutFallen);
    // The fade starts at 0.19 s and ends at 0.29 s, a little after the flight. Counted from the
    // touch that is 0.49 s, so the nut is out of sight before it is put back at 0.6 s.
    nut->run(act::spawn(act::bezierTo(0.2f, {936, 436}, {869, 455}, {830, 345}),
                        act::sequence(act::delay(0.19f), act::fadeOut(0.1f))));
}

void ZSMS_five::resavePosition() {
    eng::Sprite* nut = art(Nut);
    if (!nut) return;
    nut->stopAllActions();
    nut->setPosition(kNutHome);
    // The fade left the nut at zero opacity, so without this it would be back in place but
    // invisible.
    nut->setOpacity(255);
}
