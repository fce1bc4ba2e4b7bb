/*
 * Tells page one through timed cues, then opens three touch spots before turning to page two. The
 * chase begins at 13.5 s, when tigerZhuiRabbit starts the paws, the shake and the rabbit's move
 * together. rabbitShake serves both that cue and the first spot, while animalCount carries the
 * state between touches of the second. Touch opens at 35 s and the page turns at 43 s.
 */
#include "stories/hjhw/One_hungryTiger.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/Two_FoxCome.h"

namespace act = eng::act;
using P = One_hungryTiger;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Animal and Light2 share the position {885, 447}, as does kAnimalUp below; if the animal is
// moved, the other two have to follow.
const Art kArt[] = {
    // id            kind             picture                position        z
    {P::Bg,         Art::Background, "hjhw_p1bg.png",       {514, 384},     10},
    {P::Foreground, Art::Frame,      "p1bg2.png",           {842, 201},     99},
    {P::Animal,     Art::Frame,      "p1animal.png",        {885, 447},     80},
    {P::Rabbit,     Art::Frame,      "p1tuzi.png",          {446, 500},     15},
    {P::Strip1,     Art::Strip,      "p1_1.png",            {753, 694},     15},
    {P::Strip2,     Art::Strip,      "p1_2.png",            {761, 656},     15},
    {P::Strip3,     Art::Strip,      "p1_3.png",            {754, 693},     15},
    {P::Light1,     Art::Light,      "lightseven.png",      {430, 585},     50},
    {P::Light2,     Art::Light,      "lightseven.png",      {885, 447},     90},
    {P::Light3,     Art::Light,      "lightseven.png",      {246, 294},     90},
    {P::Card1,      Art::Card,       "nyhjhw_word0001.png", {321, 592},     50},
    {P::Card2,      Art::Card,       "nyhjhw_word0002.png", {102, 502},     50},
    {P::Paws,       Art::Frame,      "p1shou1.png",         {420.5f, 408},  18},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip               strip  reaction
    {0.23f, "playTitleEffc",              "hjhw_timu.mp3"},
    {3,     "playTheFirstWord",           "hjhw_1-1.mp3",    1},
    {10,    "playTheSecondEffectAndWord", "hjhw_1-2.mp3",    2},
    {13.5f, "tigerZhuiRabbit",            "hjhw_1-tuzi.wav", 0, &P::tigerZhuiRabbit},
    {28,    "playTheThirdEffect",         "hjhw_1-3.mp3",    3},
    {35,    "canOpenTouch",               nullptr,           0, &P::canOpenTouch},
    {35,    "showLight",                  nullptr,           0, &P::showLight},
    {43,    "replaceTheNextScene",        nullptr,           0, &P::replaceTheNextScene},
};

// The third spot names its light under .hides, not .light, and its reaction plays a second clip
// besides the one in .sound.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .rect = {389, 442, 120, 120}, .card = P::Card1,
     .sound = "hjhw_tuzi.mp3", .react = &P::rabbitShake, .reopen = 0.75f},
    {.light = P::Light2, .rect = {704, 355, 300, 240}, .sound = "hjhw_1-run.mp3",
     .react = &P::animalRun, .reopen = 0.5f},
    {.hides = P::Light3, .rect = {131, 130, 156, 339}, .card = P::Card2,
     .sound = "hjhw_tiger.mp3", .react = &P::playTheTigerEffect, .after = 0.7f, .reopen = 1.5f},
};

const eng::Vec2 kAnimalDown{885, 407}, kAnimalUp{885, 447};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> One_hungryTiger::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<One_hungryTiger> One_hungryTiger::create() {
    return eng::create<One_hungryTiger>();
}

bool One_hungryTiger::init() {
    if (!HJHW_BaseScene::init()) return false;
    // No .backward is given, as this is the first page. The .forward name matches the cue at 43 s,
    // and .openAt the two at 35 s.
    build<P>(this,
             {.atlases = {"One_hungryTiger.plist", "hjhw_otherImages.plist", "storyWord.plist"},
              .forward = {"replaceTheNextScene", &Two_FoxCome::scene, 0.8f},
              .openAt = 35,
              .analytics = "One_hungryTiger",
              .startsMusic = true},
             kArt, kCues, kSpots);
    return true;
}

// The shake turns the rabbit and the move shifts it, so the two can run side by side: the move
// ends after 1.2 s, the shake after 20 rounds of 0.1 s, which is 2 s.
void One_hungryTiger::tigerZhuiRabbit() {
    tigerHandsAction();
    rabbitShake();
    if (eng::Sprite* rabbit = art(Rabbit)) rabbit->run(act::moveTo(1.2f, {446, 597}));
}

void One_hungryTiger::tigerHandsAction() {
    playFrames(Paws, "p1shou%d.png", 1, 3, 0.25f, eng::Node::kForever);
}

// The angles are absolute, so shakes that overlap or follow each other don't add up to a growing
// tilt.
void One_hungryTiger::rabbitShake() {
    if (eng::Sprite* rabbit = art(Rabbit))
        rabbit->run(
            act::repeat(act::sequence(act::rotateTo(0.05f, 2), act::rotateTo(0.05f, -2)), 20));
}

void One_hungryTiger::animalRun() {
    // With a count of 0 the animal goes to y 407, with 1 back to 447. Both targets are absolute,
    // so the animal's place doesn't drift however often it is touched.
    if (eng::Sprite* animal = art(Animal))
        animal->run(act::moveTo(0.5f, animalCount % 2 == 0 ? kAnimalDown : kAnimalUp));
    ++animalCount;
}

void One_hungryTiger::playTheTigerEffect() {
    play("hjhw_duzijiao.mp3");
}
