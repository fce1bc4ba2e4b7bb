/*
 * Shows the frog's puff, first from a cue at 12 s and later on taps, and slides in two onlookers
 * before touches open. The puff can be run again while an earlier one is still fading, so
 * chouqiAction uses chouqiCount to tell whether the sprite has to be put back first. The puff spot
 * is governed by canChouqi, which init closes and openTouch opens, while the two card spots use no
 * gate of their own.
 */
#include "stories/jdzw/Jdzw_three.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_four.h"
#include "stories/jdzw/Jdzw_two.h"

namespace act = eng::act;
using P = Jdzw_three;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Breath, Crab and Tadpole start transparent because their handlers fade them in. Expression
// starts hidden because its handler shows and hides it outright.
const Art kArt[] = {
    // id            kind             picture                position         z   start
    {P::Bg,         Art::Background, "jdzw_p3bg.jpg",       {512, 384},      10},
    {P::Breath,     Art::Frame,      "jdzw_p3qi.png",       {246, 560},      14, Art::Transparent},
    {P::Head,       Art::Frame,      "jdzw_p3tou.png",      {814, 525},      15},
    {P::Crab,       Art::Frame,      "jdzw_p3pangxie.png",  {460, 494},      15, Art::Transparent},
    {P::Tadpole,    Art::Frame,      "jdzw_p3kedou.png",    {1000, 569},     15, Art::Transparent},
    {P::Expression, Art::Frame,      "jdzw_p3biaoqing.png", {240, 497.5f},   16, Art::Hidden},
    {P::Strip1,     Art::Strip,      "jdzw_p3_1.png",       {246, 149},      15},
    {P::Strip2,     Art::Strip,      "jdzw_p3_2.png",       {291, 165},      15},
    {P::Light1,     Art::Light,      "lightseven.png",      {271, 517},      30},
    {P::Light2,     Art::Light,      "lightseven.png",      {718, 499},      30},
    {P::Light3,     Art::Light,      "lightseven.png",      {955, 568},      30},
    {P::Card6,      Art::Card,       "jdzw_word0006.png",   {655, 634},      50},
    {P::Card7,      Art::Card,       "jdzw_word0007.png",   {939, 681},      50},
};

// Touches open at 47 s, the value of kOpenAt, so change both together. The onlookers arrive at 43
// s and 43.5 s and are in place well before that.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {1,     "playTheFirstWordAndMusic",   "jdzw_3-1.mp3",   1},
    {12,    "chouqiAction",               nullptr,          0, &P::chouqiAction},
    {12.5f, "biaoqingAction",             nullptr,          0, &P::biaoqingAction},
    {20,    "playTheSecondWordAndMusic1", "jdzw_3-2-1.mp3", 2},
    {33,    "playTheSecondWordAndMusic2", "jdzw_3-2-2.mp3"},
    {43,    "pangxieAction",              nullptr,          0, &P::pangxieAction},
    {43.5f, "kedouAction",                nullptr,          0, &P::kedouAction},
    {47,    "showAllLight",               nullptr,          0, &P::showAllLight},
    {47,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {55,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

// The puff spot names its own gate and ignores the shared one. It reopens after 4 s although a
// puff lasts 7 s, so a new puff can start while the old one has 3 s left.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {206, 477, 129, 91}, .react = &P::chouqiAndBiaoqing,
     .reopen = 4, .own = &P::canChouqi, .shared = StoryPage::Gate::Ignores},
    {.light = P::Light2, .rect = {681, 430, 74, 160}, .card = P::Card6,
     .sound = "jdzw_pangxie1.mp3", .reopen = 0.78f},
    {.light = P::Light3, .rect = {911, 524, 86, 93}, .card = P::Card7,
     .sound = "jdzw_kedou1.mp3", .reopen = 0.78f},
};
// clang-format on

constexpr float kOpenAt = 47;
// kBreathFrom repeats the position of Breath in kArt. If they differed, later puffs would start in
// another place than the first.
const eng::Vec2 kBreathFrom{246, 560}, kBreathTo{246, 768};
// Marks the puff as a whole, so one stop call ends its fade, rise and growth together.
constexpr int kPuffTag = 31;
}  // namespace

eng::Ref<eng::Scene> Jdzw_three::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_three> Jdzw_three::create() {
    return eng::create<Jdzw_three>();
}

bool Jdzw_three::init() {
    if (!initPage(Book::Jdzw)) return false;
    // Closes the gate and clears the count before build is given the spot that refers to them.
    canChouqi = false;
    chouqiCount = 0;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_four::scene, 0.8f},
              .backward = {"backBefore", &Jdzw_two::scene, 0.8f},
              .openAt = kOpenAt,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    return true;
}

// Overrides the base method, so the cue that goes through openTouchjudage ends up here and opens
// both gates at once.
void Jdzw_three::openTouch() {
    StoryPage::openTouch();
    canChouqi = true;
}

void Jdzw_three::chouqiAction() {
    play("jdzw_chouqi.mp3");
    eng::Sprite* breath = art(Breath);
    if (breath) {
        if (chouqiCount > 0) {
            // A new puff starts where the first one did; what is left of the
            // last one would pull it away, so it stops.
            breath->stopActionsByTag(kPuffTag);
            // scaleBy multiplies the current scale. After one full puff that is 2, so without this
            // line the next would grow to 4.
            breath->setScale(1.0f);
            breath->setOpacity(255);
            breath->setPosition(kBreathFrom);
        }
        // Comes up for a second, then thins out until the seventh second.
        auto puff = act::spawn(act::fadeIn(1), act::sequence(act::delay(1), act::fadeOut(6)),
                               act::moveTo(5, kBreathTo), act::scaleBy(6, 2));
        // The tag goes on the outer action, which is the one the sprite runs and the one
        // stopActionsByTag looks for.
        puff->setTag(kPuffTag);
        breath->run(puff);
    }
    // Counts even if the sprite was not found. The first call finds 0 and skips the reset, as the
    // art table has already placed the sprite.
    ++chouqiCount;
}

void Jdzw_three::biaoqingAction() {
    if (eng::Sprite* face = art(Expression))
        face->run(act::sequence(act::show(), act::delay(0.8f), act::hide()));
}

// A tap starts puff and face together, while the cues set them 0.5 s apart.
void Jdzw_three::chouqiAndBiaoqing() {
    chouqiAction();
    biaoqingAction();
}

void Jdzw_three::pangxieAction() {
    // The crab fades in while it slides from x 460 to 711, which brings it inside the Light2 rect,
    // x 681 to 755. The sound plays with or without the sprite.
    if (eng::Sprite* crab = art(Crab)) {
        crab->run(act::fadeIn(0.3f));
        crab->run(act::moveTo(0.3f, {711, 494}));
    }
    play("jdzw_pangxie.mp3");
}

void Jdzw_three::kedouAction() {
    // Slides left from x 1000 to 953, into the Light3 rect, x 911 to 997, where a tap will look
    // for it.
    if (eng::Sprite* tadpole = art(Tadpole)) {
        tadpole->run(act::fadeIn(0.3f));
        tadpole->run(act::moveTo(0.3f, {953, 569}));
    }
    play("jdzw_kedou.mp3");
}
