/*
 * Describes one page of the story in tables and adds the movements that tables cannot express.
 * Cues bring in the tiger and the fox, then open the page and light the spots; touching one of the
 * four animals on the right leads through its own small reaction to leave(), which moves it off
 * the page behind a puff of smoke. The four share a single smoke sprite, and the row numbers of
 * kExits tie the reactions to their animals.
 */
#include "stories/hjhw/Five_ProudFox.h"

#include "engine/action/Actions.h"
#include "stories/hjhw/Four_ShaTiger.h"
#include "stories/hjhw/Six_End.h"

namespace act = eng::act;
using P = Five_ProudFox;

namespace {
// clang-format off
using Art = StoryPage::Art;

// The tiger starts off the left edge at x = -131. Strip1 must stay above Strip2, since the cues
// refer to strips by their order here.
const Art kArt[] = {
    // id               kind             picture                position      z
    {P::Bg,            Art::Background, "hjhw_p5bg.jpg",       {512, 384},   10},
    {P::Front,         Art::File,       "hjhw_p5bg2.png",      {512, 384},   15},
    {P::Card8,         Art::Card,       "nyhjhw_word0008.png", {936, 498},   50},
    {P::Card7,         Art::Card,       "nyhjhw_word0007.png", {911, 172},   50},
    {P::Card6,         Art::Card,       "nyhjhw_word0006.png", {775, 419},   50},
    {P::Card5,         Art::Card,       "nyhjhw_word0005.png", {711, 171},   50},
    {P::Card3,         Art::Card,       "nyhjhw_word0003.png", {459, 457},   50},
    {P::Card2,         Art::Card,       "nyhjhw_word0002.png", {151, 521},   50},
    {P::Fox,           Art::Frame,      "hjhw_p5fox.png",      {380, 335},   12},
    {P::Smoke,         Art::Frame,      "qi.png",              {917, 255},   50, Art::Hidden},
    {P::Tiger,         Art::Frame,      "p5tiger.png",         {-131, 401},  17},
    {P::Hedgehog,      Art::Frame,      "p5ciwei.png",         {868, 335},   20},
    {P::Deer,          Art::Frame,      "p5lu.png",            {868, 335},   20},
    {P::Bear,          Art::Frame,      "p5xiong.png",         {868, 335},   20},
    {P::Goat,          Art::Frame,      "p5yang.png",          {868, 335},   20},
    {P::Bird,          Art::Frame,      "p5bird.png",          {625, 551},   20},
    {P::Strip1,        Art::Strip,      "p5_1.png",            {299, 119},   30},
    {P::Strip2,        Art::Strip,      "p5-2.png",            {306, 121},   30},
    {P::BirdLight,     Art::Light,      "lightseven.png",      {625, 551},   25},
    {P::TigerLight,    Art::Light,      "lightseven.png",      {148, 361},   25},
    {P::FoxLight,      Art::Light,      "lightseven.png",      {563, 332},   25},
    {P::GoatLight,     Art::Light,      "lightseven.png",      {980, 354},   25},
    {P::BearLight,     Art::Light,      "lightseven.png",      {928, 309},   25},
    {P::DeerLight,     Art::Light,      "lightseven.png",      {851, 293},   25},
    {P::HedgehogLight, Art::Light,      "lightseven.png",      {753, 275},   25},
};

// The last cue has the same key as the forward turn in init(). A touch that begins can therefore
// cancel it, and a later release sets a new 8 s wait under that key; 34 is likewise 8 s after the
// page opens at 26.
const StoryPage::Cue<P> kCues[] = {
    // time  operation             clip            strip  reaction
    {1,     "playTheFirst",       "hjhw_5-1.mp3", 1},
    {4,     "tigerAndFoxRuchang", nullptr,        0, &P::tigerAndFoxRuchang},
    {13,    "playTheSecondWord",  "hjhw_5-2.mp3", 2},
    {26,    "canOpenTouch",       nullptr,        0, &P::canOpenTouch},
    {26,    "showLight",          nullptr,        0, &P::showLight},
    {34,    "bgIsBecomeing",      nullptr,        0, &P::bgIsBecomeing},
};

// Neighbouring boxes overlap, so row order matters. Goat covers x 932 to 1023 and bear 876 to 969:
// at (950, 300) the goat's row comes first and closes the gate, and the bear answers there only
// once goatCanRun is false. For these animals reopen is 1.4 s because the reaction starts at 0.7 s
// and the smoke takes another 0.2 + 0.5 s.
const StoryPage::Spot<P> kSpots[] = {
    {.light = P::BirdLight, .body = P::Bird, .sound = "hjhw_5-bird1.mp3", .react = &P::birdJump,
     .reopen = 1},
    {.light = P::GoatLight, .rect = {932, 227, 91, 241}, .card = P::Card8,
     .sound = "hjhw_shanyang.mp3", .react = &P::yangAction, .after = 0.7f, .reopen = 1.4f,
     .own = &P::goatCanRun},
    {.light = P::BearLight, .rect = {876, 233, 93, 140}, .card = P::Card7,
     .sound = "hjhw_heixiong.mp3", .react = &P::xiongAction, .after = 0.7f, .reopen = 1.4f,
     .own = &P::bearCanRun},
    {.light = P::DeerLight, .rect = {788, 239, 110, 143}, .card = P::Card6,
     .sound = "hjhw_hualu.mp3", .react = &P::luAction, .after = 0.7f, .reopen = 1.4f,
     .own = &P::deerCanRun},
    {.light = P::HedgehogLight, .rect = {714, 238, 83, 91}, .card = P::Card5,
     .sound = "hjhw_ciwei.mp3", .react = &P::ciweiAction, .after = 0.7f, .reopen = 1.4f,
     .own = &P::hedgehogCanRun},
    {.light = P::TigerLight, .body = P::Tiger, .card = P::Card2, .sound = "hjhw_tiger.mp3",
     .reopen = 0.8f},
    {.light = P::FoxLight, .body = P::Fox, .card = P::Card3, .sound = "hjhw_huli.mp3",
     .reopen = 0.8f},
};

// An animal's way out: the smoke puffs along a curve from P1 to P2 while the
// animal walks off to its exit point.
struct Exit {
    // A picture id from kArt, looked up through art() when the animal leaves.
    int animal;
    eng::Vec2 p1, p2, exit;
};
// Rows are picked by number: 0 goat, 1 bear, 2 deer, 3 hedgehog. Moving a row means changing the
// matching call to leave(). The exits lie past the right edge.
const Exit kExits[] = {
    // animal        P1            P2            exit point
    {P::Goat,     {917, 255},   {817, 342},   {1124, 335}},
    {P::Bear,     {867, 262},   {780, 347},   {1124, 335}},
    {P::Deer,     {793, 269},   {712, 337},   {1124, 335}},
    {P::Hedgehog, {705, 262},   {630, 311},   {1224, 335}},
};
// clang-format on
}  // namespace

eng::Ref<eng::Scene> Five_ProudFox::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Five_ProudFox> Five_ProudFox::create() {
    return eng::create<Five_ProudFox>();
}

bool Five_ProudFox::init() {
    if (!HJHW_BaseScene::init()) return false;
    // The neighbouring pages are given as functions, so neither is built until its turn happens.
    // openAt matches the time of the cues that open the page.
    build<P>(this,
             {.atlases = {"hjhw_otherImages.plist", "Five_ProudFox.plist", "storyWord.plist"},
              .forward = {"bgIsBecomeing", &Six_End::scene, 0.8f},
              .backward = {"backBeforeScene", &Four_ShaTiger::scene, 0.8f},
              .openAt = 26},
             kArt, kCues, kSpots);
    return true;
}

void Five_ProudFox::tigerAndFoxRuchang() {
    auto walk = [](eng::Sprite* s, eng::Vec2 to) {
        if (!s) return;
        // Walking and rocking run side by side for 10 s: ten swings of 3 degrees out and back, 1 s
        // each, which end upright. Started at 4 s, the walk is over at 14 s, well before the spots
        // open.
        s->run(act::moveTo(10, to));
        s->run(act::repeat(act::sequence(act::rotateBy(0.5f, 3), act::rotateBy(0.5f, -3)), 10));
    };
    walk(art(Tiger), {131, 401});
    walk(art(Fox), {554, 330});
}

void Five_ProudFox::birdJump() {
    // The jump drifts 10 to the right, so the last step puts the bird back on its place in kArt;
    // otherwise repeated touches would carry it away. Both fit within the spot's 1 s reopen time.
    if (eng::Sprite* bird = art(Bird))
        bird->run(act::sequence(act::jumpBy(0.5f, {10, 0}, 10, 3), act::moveTo(0.01f, {625, 551})));
}

void Five_ProudFox::yangAction() {
    leave(0);
}
void Five_ProudFox::xiongAction() {
    leave(1);
}
void Five_ProudFox::luAction() {
    leave(2);
}
void Five_ProudFox::ciweiAction() {
    leave(3);
}

// `exit` is a row of kExits and is not checked, so it must be 0 to 3.
void Five_ProudFox::leave(int exit) {
    const Exit& e = kExits[exit];
    if (eng::Sprite* smoke = art(Smoke)) {
        // The last puff may still be fading, and it ends transparent. Its actions are stopped and
        // the opacity restored before the sprite is used again.
        smoke->stopAllActions();
        smoke->setVisible(true);
        smoke->setOpacity(255);
        // The second control point lies 80% of the way across but only 10% of the way up, so the
        // path runs flat and then rises. For the goat it is (837, 263.7).
        eng::Vec2 c2{e.p1.x + 0.8f * (e.p2.x - e.p1.x), e.p1.y + 0.1f * (e.p2.y - e.p1.y)};
        smoke->run(act::sequence(act::bezierTo(0.2f, e.p1, c2, e.p2), act::fadeOut(0.5f)));
    }
    if (eng::Sprite* animal = art(e.animal)) animal->run(act::moveTo(0.5f, e.exit));
    play("hjhw_5-walkout.wav");
}
