/*
 * Lays out a story page from art, cue and spot tables and starts a slow pan over the enlarged
 * background as soon as it is built. Timed cues then bring in the two birds and open the page to
 * touch. Touching a bird runs a reaction that shows its word card and reopens the gate itself. The
 * only turn set up here leads forward, to ybxz_two.
 */
#include "stories/ybxz/ybxz_one.h"

#include "engine/action/Actions.h"
#include "stories/ybxz/ybxz_two.h"

namespace act = eng::act;
using P = ybxz_one;

namespace {
// clang-format off
using Art = StoryPage::Art;

// Both birds are children of Bg, so their positions are in the background's space and they move
// and scale with it.
const Art kArt[] = {
    // id            kind             picture                position      z   start           parent  scale  tag
    {P::Bg,         Art::Background, "ybxz_p1bg.jpg",       {662, 484},   10, Art::Default,   P::kPage, 1.3f},
    {P::Strip1,     Art::Strip,      "ybxz_p1_1.png",       {428, 644},   12},
    {P::Strip2,     Art::Strip,      "ybxz_p1_2.png",       {428, 644},   12},
    {P::BigBird,    Art::Frame,      "ybxz_p1daniao.png",   {794, 287},   12, Art::Transparent, P::Bg},
    {P::SmallBird,  Art::Frame,      "ybxz_p1xiao1.png",    {459, 795},   12, Art::Unscaled,    P::Bg},
    {P::Light1,     Art::Light,      "lightseven.png",      {771, 614},   50, Art::Default,   P::kPage, 1, P::kLight1Tag},
    {P::Light2,     Art::Light,      "lightseven.png",      {747, 380},   50, Art::Default,   P::kPage, 1, P::kLight2Tag},
    {P::Card1,      Art::Card,       "nyybxz_word0001.png", {931, 704},   50},
    {P::Card2,      Art::Card,       "nyybxz_word0002.png", {734, 302},   50},
};

const StoryPage::Cue<P> kCues[] = {
    // time  operation                     clip              strip  reaction
    {0.3f,  "playTitleEffc",              "ybxz-timu.mp3"},
    {3,     "playTheFirstWordAndMusic",   "ybxz-1-1.mp3",   1},
    {15,    "playTheSecondWordAndMusic1", "ybxz-1-2-1.mp3", 2},
    {17.5f, "bigBirdAction",              nullptr,          0, &P::bigBirdAction},
    {25,    "playTheSecondWordAndMusic2", "ybxz-1-2-2.mp3"},
    {30,    "smallBirdAction",            nullptr,          0, &P::smallBirdAction},
    {38,    "showLight",                  nullptr,          0, &P::showLight},
    {38,    "openTouchjudage",            nullptr,          0, &P::openTouchjudage},
    {46,    "bgIsBecomeingTheNext",       nullptr,          0, &P::bgIsBecomeingTheNext},
};

// These spots have no card entry and never reopen by the timer, because the reactions do both
// jobs. A reaction that failed to call openTouchjudage() would leave the gate shut after the first
// touch.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::Light1, .body = P::SmallBird, .sound = "ybxz_bird.mp3",
     .react = &P::showBirdCard, .reopen = P::kNever},
    {.light = P::Light2, .body = P::BigBird, .sound = "ybxz_fish.mp3",
     .react = &P::showFishCard, .reopen = P::kNever},
};

const eng::Vec2 kSmallBirdTo{759, 645};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> ybxz_one::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ybxz_one> ybxz_one::create() {
    return eng::create<ybxz_one>();
}

bool ybxz_one::init() {
    // The plain page's build: the fox-and-tiger base's own atlas and buttons are not this story's.
    if (!initPage(Book::Ybxz)) return false;
    build<P>(this,
             {.atlases = {"ybxz_otherImages.plist", "ImagesClassOne.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeingTheNext", &ybxz_two::scene, 1.0f},
              .openAt = 38,
              .analytics = "ybxz_one",
              .startsMusic = true,
              .buttonsFirst = false},
             kArt, kCues, kSpots);
    // This must follow build(), which creates the sprite. The page starts at scale 1.3 and (662,
    // 484), slides to (512, 484), and then settles at (512, 384) and scale 1. The steps last 4 + 9
    // + 2 + 10 = 25 seconds, so the pan is over before the small bird's cue at 30.
    if (eng::Sprite* bg = art(Bg))
        bg->run(act::sequence(act::delay(4), act::moveBy(9, {-150, 0}), act::delay(2),
                              act::spawn(act::moveTo(10, {512, 384}), act::scaleTo(10, 1.0f))));
    return true;
}

// The fade has something to do only because the art table starts BigBird transparent. Its cue at
// 17.5 falls within the pan's last 10 seconds, so the bird appears while the background is still
// moving.
void ybxz_one::bigBirdAction() {
    if (eng::Sprite* bird = art(BigBird)) bird->run(act::fadeIn(2));
}

void ybxz_one::smallBirdAction() {
    play("ybxz1-cuiniao.mp3");
    // Two frames of 0.15 s played 26 times last 7.8 s, so wings started at 30 stop at 37.8, just
    // before touch opens at 38. The flight below takes only the first 1.5 s of that.
    playFrames(SmallBird, "ybxz_p1xiao%d.png", 1, 2, 0.15f, 26);
    if (eng::Sprite* bird = art(SmallBird))
        bird->run(act::spawn(act::moveTo(1.5f, kSmallBirdTo), act::scaleTo(1.5f, 1.0f)));
}

void ybxz_one::showBirdCard() {
    showCardAndReopen(Card1);
}

void ybxz_one::showFishCard() {
    showCardAndReopen(Card2);
}

// The gate reopens from the card's own action, right after the card is shown. With no card sprite
// there is nothing to run that action, so the gate is opened directly instead of staying shut. The
// callback holds a plain pointer to the page, so the action must not outlive it.
void ybxz_one::showCardAndReopen(int card) {
    eng::Sprite* c = art(card);
    if (!c) {
        openTouchjudage();
        return;
    }
    c->run(act::sequence(act::show(), act::call([this] { openTouchjudage(); })));
}
