// The snipe-and-clam story: each page's timeline and the states of its
// pictures along it, the spots with rules of their own, leaving by the buttons
// and the back key, and the whole story read without a touch.
#include <algorithm>

#include "StoryTest.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/effects/GridActions.h"
#include "stories/ybxz/ybxz_GameOverClass.h"
#include "stories/ybxz/ybxz_five.h"
#include "stories/ybxz/ybxz_four.h"
#include "stories/ybxz/ybxz_one.h"
#include "stories/ybxz/ybxz_six.h"
#include "stories/ybxz/ybxz_three.h"
#include "stories/ybxz/ybxz_two.h"

namespace {

// Centres to tap for the page buttons, in design coordinates of 1024 by 768 with the origin at the
// bottom left.
constexpr float kNext[] = {978, 37};
constexpr float kBack[] = {49, 37};
constexpr float kHome[] = {45, 723};

// What a picture of the page looks like at a moment.
struct Look {
    // Seconds from the start of the page. The test reads the picture once the clock has reached
    // this time.
    double at;
    int id;
    // The order is shared with kWhat, which is indexed by these values; a new entry needs its word
    // there and a case in read().
    enum What { Opacity, Visible, Scale, X, Y, Busy, Flipped } what;
    float value;  // Visible, Busy (has running actions) and Flipped: 0 or 1
    // How far the value may be off. Page four widens it to 0.5 at 37.05, where the background is
    // already moving on to its next place.
    float within = 1e-3f;
};

// Brings every property to a float, so one comparison serves them all; flags come out as 0 or 1.
float read(const eng::Sprite& s, Look::What what) {
    switch (what) {
        case Look::Opacity:
            return s.opacity();
        case Look::Visible:
            return s.visible();
        case Look::Scale:
            return s.scale();
        case Look::X:
            return s.position().x;
        case Look::Y:
            return s.position().y;
        case Look::Busy:
            return s.actionCount() > 0;
        case Look::Flipped:
            return s.flipX();
    }
    // Reached only by a value outside the enum, since each enumerator returns above.
    return -1;
}

// Words for failure messages, in the order of Look::What.
const char* const kWhat[] = {"opacity", "visible", "scale", "x", "y", "busy", "flipped"};

// One page read without a touch: what the trace must hold and how the pictures must look along the
// way.
struct PageTimeline {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    // A tenth of a second after the page's own turn, so the turn is in the trace and nothing of
    // the next page's story has been heard yet.
    double until;
    // Compared by position, so moments with the same time must stand in the order they are traced:
    // on page one the music comes before the scene, and on every page the effects stop before the
    // next scene.
    std::vector<Moment> moments;
    std::vector<Look> looks;  // in time order
};

using L = Look;
using One = ybxz_one;
using Two = ybxz_two;
using Three = ybxz_three;
using Four = ybxz_four;
using Five = ybxz_five;
using Six = ybxz_six;

// clang-format off
const PageTimeline kTimelines[] = {
    {"ybxz_one", &ybxz_one::scene, 46.1,
     {{0, "music ybxz_beijingyin.mp3"},
      {0, "scene ybxz_one"},
      {0.3, "effect ybxz-timu.mp3"},
      {3, "effect ybxz-1-1.mp3"},
      {15, "effect ybxz-1-2-1.mp3"},
      {25, "effect ybxz-1-2-2.mp3"},
      {30, "effect ybxz1-cuiniao.mp3"},
      {46, "effects-stop"},
      {46, "scene ybxz_two"}},
     {{0, One::Bg, L::Scale, 1.3f}, {0, One::Bg, L::X, 662}, {0, One::Bg, L::Y, 484},
      {0, One::Strip1, L::Opacity, 0}, {0, One::BigBird, L::Opacity, 0},
      {0, One::SmallBird, L::Scale, 0}, {0, One::Light1, L::Visible, 0},
      {0, One::Card1, L::Visible, 0}, {0, One::Card2, L::Visible, 0},
      {3.9, One::Bg, L::X, 662},
      {4.25, One::Strip1, L::Opacity, 255},
      {13.05, One::Bg, L::X, 512}, {13.05, One::Bg, L::Scale, 1.3f},
      {16.25, One::Strip1, L::Opacity, 0}, {16.25, One::Strip2, L::Opacity, 255},
      {17.4, One::BigBird, L::Opacity, 0}, {19.55, One::BigBird, L::Opacity, 255},
      {25.05, One::Bg, L::Scale, 1}, {25.05, One::Bg, L::X, 512}, {25.05, One::Bg, L::Y, 384},
      {31.55, One::SmallBird, L::Scale, 1}, {31.55, One::SmallBird, L::X, 759},
      {31.55, One::SmallBird, L::Y, 645}, {31.55, One::SmallBird, L::Busy, 1},
      {37.9, One::Light1, L::Visible, 0},
      {38, One::Light1, L::Visible, 1}, {38, One::Light2, L::Visible, 1},
      {39, One::Light2, L::Scale, 1.8f}}},
    {"ybxz_two", &ybxz_two::scene, 47.6,
     {{0, "scene ybxz_two"},
      {1, "effect ybxz-2-1.mp3"},
      {8, "effect ybxz2-yucha.mp3"},
      {19, "effect ybxz-2-2-1.mp3"},
      {32, "effect ybxz-2-2-2.mp3"},
      {34.5, "effect ybxz2-niqiu.mp3"},
      {47.5, "effects-stop"},
      {47.5, "scene ybxz_three"}},
     {{0, Two::Bg, L::Scale, 1.3f}, {0, Two::Bg, L::X, 662}, {0, Two::Bg, L::Y, 284},
      {0, Two::Mud, L::Opacity, 0}, {0, Two::Hand, L::Visible, 1},
      {0, Two::Light, L::Visible, 0}, {0, Two::Card3, L::Visible, 0},
      {8.05, Two::Bg, L::Scale, 1}, {8.05, Two::Bg, L::X, 512}, {8.05, Two::Bg, L::Y, 384},
      {8.05, Two::Hand, L::Busy, 1}, {8.7, Two::Hand, L::Busy, 0},
      {16.55, Two::Bg, L::Scale, 1.2f}, {16.55, Two::Bg, L::X, 572}, {16.55, Two::Bg, L::Y, 444},
      {21.55, Two::Bg, L::X, 472}, {21.55, Two::Bg, L::Y, 424},
      {34.4, Two::Mud, L::Busy, 0},
      {35, Two::Mud, L::Busy, 1},
      {34.55, Two::Bg, L::Scale, 1}, {34.55, Two::Bg, L::X, 512}, {34.55, Two::Bg, L::Y, 384},
      {36.05, Two::Mud, L::Opacity, 255}, {39.4, Two::Mud, L::Busy, 1},
      {39.5, Two::Light, L::Visible, 1}, {39.55, Two::Mud, L::Busy, 0}}},
    {"ybxz_three", &ybxz_three::scene, 46.1,
     {{0, "scene ybxz_three"},
      {1, "effect ybxz-3-1.mp3"},
      {16.3, "effect ybxz3-bangke.mp3"},
      {17, "effect ybxz-3-2-1.mp3"},
      {27, "effect ybxz-3-2-2.mp3"},
      {46, "effects-stop"},
      {46, "scene ybxz_four"}},
     {{0, Three::Splash, L::Scale, 0.55f}, {0, Three::Splash, L::Flipped, 1},
      {0, Three::Splash, L::Visible, 1}, {0, Three::Bird, L::X, -50},
      {0, Three::Mud, L::Visible, 0}, {0, Three::ClamOpen, L::Visible, 1},
      {0, Three::ClamShut, L::Visible, 0}, {0, Three::ClamShutFront, L::Visible, 0},
      {0, Three::BeakMud, L::Visible, 0}, {0, Three::Strip1, L::Opacity, 0},
      {6.05, Three::Splash, L::Visible, 1},
      {6.15, Three::Splash, L::Visible, 0}, {6.15, Three::Bird, L::X, 145},
      {6.15, Three::Bird, L::Y, 268}, {6.15, Three::BeakMud, L::Visible, 1},
      {6.15, Three::BeakMud, L::X, 150},
      {9.15, Three::Bird, L::X, 280}, {9.15, Three::Bird, L::Y, 918},
      {9.15, Three::BeakMud, L::X, 285}, {9.15, Three::BeakMud, L::Y, 918},
      {15.25, Three::Bird, L::X, 590}, {15.25, Three::Bird, L::Y, 645},
      {15.25, Three::BeakMud, L::X, 590}, {15.25, Three::BeakMud, L::Y, 645},
      {15.25, Three::BeakMud, L::Visible, 1}, {15.25, Three::BeakMud, L::Busy, 1},
      {16.15, Three::Mud, L::Visible, 0}, {16.15, Three::BeakMud, L::Visible, 1},
      {16.2, Three::BeakMud, L::Visible, 0}, {16.25, Three::Mud, L::Visible, 1},
      {16.25, Three::ClamOpen, L::Visible, 1},
      {16.3, Three::ClamOpen, L::Visible, 0}, {16.3, Three::ClamShut, L::Visible, 1},
      {16.3, Three::ClamShutFront, L::Visible, 1},
      {16.75, Three::Mud, L::X, 676.5f}, {16.75, Three::Mud, L::Y, 400},
      {18.25, Three::Strip1, L::Opacity, 0}, {18.25, Three::Strip2, L::Opacity, 255},
      {38, Three::Light, L::Visible, 1}}},
    {"ybxz_four", &ybxz_four::scene, 53.1,
     {{0, "scene ybxz_four"},
      {1, "effect ybxz-4-1-1.mp3"},
      {9, "effect ybxz-4-1-2.mp3"},
      {23, "effect ybxz-4-2-1.mp3"},
      {40, "effect ybxz-4-2-2.mp3"},
      {53, "effects-stop"},
      {53, "scene ybxz_five"}},
     {{0, Four::Strip1, L::Opacity, 0}, {0, Four::Strip2, L::Opacity, 0},
      {2.25, Four::Strip1, L::Opacity, 255},
      {8.05, Four::Bg, L::Scale, 1.2f}, {8.05, Four::Bg, L::X, 585}, {8.05, Four::Bg, L::Y, 320},
      {13.05, Four::Bg, L::Y, 450},
      {24.25, Four::Strip1, L::Opacity, 0}, {24.25, Four::Strip2, L::Opacity, 255},
      {33.9, Four::Bg, L::X, 585},
      {37.05, Four::Bg, L::X, 450, 0.5f}, {37.05, Four::Bg, L::Y, 450, 0.5f},  // and on to the centre
      {44.05, Four::Bg, L::Scale, 1}, {44.05, Four::Bg, L::X, 512}, {44.05, Four::Bg, L::Y, 384}}},
    {"ybxz_five", &ybxz_five::scene, 55.1,
     {{0, "scene ybxz_five"},
      {1, "effect ybxz-5-1-1.mp3"},
      {2.5, "effect ybxz5-doutui.mp3"},
      {17, "effect ybxz-5-1-2.mp3"},
      {24, "effect ybxz-5-2-1.mp3"},
      {38, "effect ybxz-5-2-2.mp3"},
      {55, "effects-stop"},
      {55, "scene ybxz_six"}},
     {{0, Five::Leg, L::Visible, 1}, {0, Five::Light1, L::Visible, 0},
      {0, Five::Card5, L::Visible, 0},
      {2.25, Five::Strip1, L::Opacity, 255}, {3, Five::Leg, L::Busy, 1},
      {4.05, Five::Bg, L::Scale, 1.25f}, {4.05, Five::Bg, L::X, 612}, {4.05, Five::Bg, L::Y, 294},
      {4.75, Five::Leg, L::Busy, 0},
      {17.05, Five::Bg, L::Y, 474}, {28.05, Five::Bg, L::X, 412},
      {25.25, Five::Strip1, L::Opacity, 0}, {25.25, Five::Strip2, L::Opacity, 255},
      {41.05, Five::Bg, L::Scale, 1}, {41.05, Five::Bg, L::X, 512}, {41.05, Five::Bg, L::Y, 384},
      {47, Five::Light1, L::Visible, 1}, {47, Five::Light2, L::Visible, 1}}},
    {"ybxz_six", &ybxz_six::scene, 38.1,
     {{0, "scene ybxz_six"},
      {1, "effect ybxz-6-1-1.mp3"},
      {12, "effect ybxz-6-1-2.mp3"},
      {18, "effect ybxz-6-2.mp3"},
      {38, "effects-stop"},
      {38, "scene ybxz_GameOverClass"}},
     {{0, Six::Strip1, L::Opacity, 0}, {0, Six::Card7, L::Visible, 0},
      {2.25, Six::Strip1, L::Opacity, 255},
      {19.25, Six::Strip1, L::Opacity, 0}, {19.25, Six::Strip2, L::Opacity, 255},
      {29.9, Six::Light1, L::Visible, 0},
      {30, Six::Light1, L::Visible, 1}, {30, Six::Light2, L::Visible, 1}}},
};
// clang-format on

void PrintTo(const PageTimeline& p, std::ostream* os) {
    *os << p.name;
}

// One instance per page, so a page that fails doesn't keep the others from being checked.
class PageTimelineTest : public StoryTest, public ::testing::WithParamInterface<PageTimeline> {};

}  // namespace

// Walks through the looks in time order, then lets the page turn and compares the whole trace.
// Nothing is touched, so the turn has to come from the page's own timer.
TEST_P(PageTimelineTest, PlaysItsTimelineAndTurnsByItself) {
    const PageTimeline& page = GetParam();
    run(page.scene());
    std::vector<Look> looks = page.looks;
    // reach() can't go back, so the rows have to be in order. Page five lists 28.05 before 25.25;
    // unsorted, the looks for 25.25 would be read at 28.05. The stable sort keeps rows of equal
    // time as listed.
    std::stable_sort(looks.begin(), looks.end(),
                     [](const Look& a, const Look& b) { return a.at < b.at; });
    for (const Look& l : looks) {
        reach(l.at);
        // Picture ids mean something only on their own page. If the page had turned early, the
        // lookups below would read another page's pictures.
        ASSERT_EQ(layerName(), page.name) << "at " << l.at;
        eng::Sprite* s = art(l.id);
        ASSERT_NE(s, nullptr) << "picture " << l.id;
        EXPECT_NEAR(read(*s, l.what), l.value, l.within)
            << "picture " << l.id << " " << kWhat[l.what] << " at " << l.at;
    }
    reach(page.until);
    // The prefix "ybxz" covers names with a dash, an underscore or a digit after it, and leaves
    // out other sounds such as the button click.
    expectTimeline(page.moments, "ybxz");
    auto scenes = events("scene");
    ASSERT_FALSE(scenes.empty());
    const eng::TraceEvent& last = scenes.back();
    EXPECT_EQ(last.str("transition"), "pageTurn");
    EXPECT_FLOAT_EQ(last.fields["duration"].asFloat(), 1.0f);
    EXPECT_FALSE(last.fields["backwards"].asBool());
}

INSTANTIATE_TEST_SUITE_P(SnipeAndClam, PageTimelineTest, ::testing::ValuesIn(kTimelines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the distortions

TEST_F(StoryTest, TheMudRipplesAndTheBeakfulShakes) {
    // Null when the sprite has no hook or one of another kind, so a single check covers both the
    // presence and the type of the effect.
    auto waves = [](eng::Sprite* s) { return dynamic_cast<eng::GridWaves*>(s->visitHook()); };
    auto shake = [](eng::Sprite* s) { return dynamic_cast<eng::GridShake*>(s->visitHook()); };
    const eng::GridSize grid{10, 10};

    run(ybxz_two::scene());
    // The ripple starts at 34.5 and lasts 5 s. The three looks at 34.4, 35 and 39.55 fall before,
    // during and just after it.
    reach(34.4);
    EXPECT_EQ(waves(art(Two::Mud)), nullptr);
    reach(35);
    eng::GridWaves* w = waves(art(Two::Mud));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid(), grid);
    EXPECT_EQ(w->waves(), 2);
    EXPECT_FLOAT_EQ(w->amplitude(), 5);
    EXPECT_NEAR(w->duration(), 5, 1e-6);
    reach(39.55);
    EXPECT_EQ(waves(art(Two::Mud)), nullptr);

    // A second page in the same test: the clock runs on from the first, so the times below are
    // counted from `start` and not from zero.
    run(ybxz_three::scene());
    // Lets the new page run a step, after which the splash must already ripple.
    frames(1);
    w = waves(art(Three::Splash));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid(), grid);
    EXPECT_EQ(w->waves(), 2);
    EXPECT_FLOAT_EQ(w->amplitude(), 5);
    EXPECT_NEAR(w->duration(), 6, 1e-6);
    double start = eng::Director::shared().time();
    // The shake lasts 1 s and begins between the looks at 15.15 and 15.25, so by 16.25 it must be
    // gone again.
    reach(start + 15.15);
    EXPECT_EQ(shake(art(Three::BeakMud)), nullptr);  // it flies to the clam first
    reach(start + 15.25);
    eng::GridShake* g = shake(art(Three::BeakMud));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->grid(), grid);
    EXPECT_EQ(g->range(), 3);
    EXPECT_TRUE(g->depth());
    EXPECT_NEAR(g->duration(), 1, 1e-6);
    reach(start + 16.25);
    EXPECT_EQ(shake(art(Three::BeakMud)), nullptr);
}

// ---- the spots

TEST_F(StoryTest, PageOnesSpotsReopenAsSoonAsTheirCardIsUp) {
    run(ybxz_one::scene());
    // The tag path and the page's own id must lead to the same sprite.
    EXPECT_EQ(node({ybxz_one::kLight1Tag}), art(One::Light1));
    EXPECT_EQ(node({ybxz_one::kLight2Tag}), art(One::Light2));
    // The lights come on at 38. A touch at 37 must bring neither sound nor card.
    reach(37);
    tapArt(One::SmallBird);  // still narrating
    EXPECT_EQ(count("ybxz_bird.mp3"), 0);
    EXPECT_FALSE(art(One::Card1)->visible());

    reach(38.5);
    // The sound and the hidden light are due as soon as the tap returns, the card one frame later.
    // This is why frames(1) stands between the checks.
    tapArt(One::SmallBird);
    EXPECT_EQ(count("ybxz_bird.mp3"), 1);
    EXPECT_FALSE(art(One::Light1)->visible());
    frames(1);
    EXPECT_TRUE(art(One::Card1)->visible());
    // Touch is open again after that single frame, unlike on the later pages, where a spot stays
    // shut for a while. The big bird can therefore be tapped right away.
    EXPECT_TRUE(page()->canTouch);
    tapArt(One::BigBird);  // right after
    EXPECT_EQ(count("ybxz_fish.mp3"), 1);
    EXPECT_FALSE(art(One::Light2)->visible());
    frames(1);
    EXPECT_TRUE(art(One::Card2)->visible());
    tap(771, 614);  // where light 1 was
    // The light is hidden by now, yet its place still answers, so the bird's count goes from 1 to
    // 2.
    EXPECT_EQ(count("ybxz_bird.mp3"), 2);
    EXPECT_TRUE(art(One::Card1)->visible());
}

TEST_F(StoryTest, PageTwoLogsEveryTouchAndTheFishermansHandReachesLater) {
    run(ybxz_two::scene());
    reach(2);
    tap(400, 600);
    bool logged = false;
    // The page logs a touch as its two coordinates with six decimals. One matching line anywhere
    // in the log is enough.
    for (const auto& e : events("log")) logged |= e.str("text") == "400.000000,600.000000";
    EXPECT_TRUE(logged);
    EXPECT_EQ(count("ybxz-yuweng.mp3"), 0);

    // Past 39.5, when the light comes on and the spot answers.
    reach(40);
    EXPECT_EQ(count("ybxz2-yucha.mp3"), 1);  // the hand's own timer at 8 s
    // Taken before the tap, so it is the time of the down. The tap itself moves the clock on by
    // one frame.
    double fired = eng::Director::shared().time();
    tap(320, 505);  // the hand's rectangle, away from the light
    EXPECT_EQ(count("ybxz-yuweng.mp3"), 1);
    EXPECT_TRUE(art(Two::Card3)->visible());
    EXPECT_FALSE(art(Two::Light)->visible());
    // Brackets the hand's delay to a single frame: at 0.6 s less a frame the sound has been heard
    // once, at 0.6 s twice.
    reach(fired + 0.6 - kFrame);
    EXPECT_EQ(count("ybxz2-yucha.mp3"), 1);
    reach(fired + 0.6);
    EXPECT_EQ(count("ybxz2-yucha.mp3"), 2);
    EXPECT_TRUE(art(Two::Hand)->actionCount() > 0);
    // The spot reopens somewhere between the taps at 1.2 and 1.35 s, so the first changes nothing
    // and the second raises the count to 2.
    reach(fired + 1.2);
    tap(372, 610);  // the gate is still shut
    EXPECT_EQ(count("ybxz-yuweng.mp3"), 1);
    reach(fired + 1.35);
    tap(372, 610);
    EXPECT_EQ(count("ybxz-yuweng.mp3"), 2);
}

TEST_F(StoryTest, PageThreesShutClamOnlyCancelsTheTurnBeforeItOpens) {
    run(ybxz_three::scene());
    // The clam is shut and in sight from 16.3, but its spot isn't open yet. The tap gives no sound
    // and no card, but it does put off the turn due at 46.
    reach(20);
    EXPECT_TRUE(art(Three::ClamShut)->visible());
    tap(706, 380);
    EXPECT_EQ(count("ybxz_bang.mp3"), 0);
    EXPECT_FALSE(art(Three::Card4)->visible());
    reach(60);  // the turn at 46 was put off and nothing re-armed it
    EXPECT_EQ(scenes(), std::vector<std::string>{"ybxz_three"});
    // The light came on as planned, so the early touch stopped only the turn and not the rest of
    // the page.
    EXPECT_TRUE(art(Three::Light)->visible());

    tap(706, 380);
    // Read after the tap, so it is the time of the release, one frame after the down.
    double touched = eng::Director::shared().time();
    EXPECT_EQ(count("ybxz_bang.mp3"), 1);
    EXPECT_TRUE(art(Three::Card4)->visible());
    reach(touched + 0.7);
    // Another point on the clam. At 0.7 s the spot is still shut and the count stays at 1; at 0.8
    // s it is open and the count becomes 2.
    tap(600, 330);
    EXPECT_EQ(count("ybxz_bang.mp3"), 1);
    reach(touched + 0.8);
    tap(600, 330);
    EXPECT_EQ(count("ybxz_bang.mp3"), 2);
    double last = eng::Director::shared().time();
    // A touch on the open spot arms the turn again, 8 s on. The two extra frames leave room for
    // the step in the tap and for the timer's own.
    reach(last + 8 + 2 * kFrame);
    EXPECT_EQ(layerName(), "ybxz_four");
}

// Page five's spots, and page six's, each by its rectangle and then by its light.
struct SpotCase {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    // Seconds from the start of the page until the spot answers; a second earlier it must not.
    double open;
    // Two points that must fire the same spot: one in its rectangle, the other where its light is
    // drawn.
    eng::Vec2 inRect, atLight;
    // Picture ids from the page named in the same row; the numbers mean nothing on another page.
    int light, card;
    const char* sound;
};

void PrintTo(const SpotCase& c, std::ostream* os) {
    *os << c.name;
}

// Gives each spot a fresh page, so the card and the reopen time of one can't affect another.
class SpotTest : public StoryTest, public ::testing::WithParamInterface<SpotCase> {};

// clang-format off
const SpotCase kSpotCases[] = {
    {"shell",    &ybxz_five::scene, 47, {840, 70},  {897, 94},  Five::Light1, Five::Card5, "ybxz_ke.mp3"},
    {"beak",     &ybxz_five::scene, 47, {870, 205}, {885, 233}, Five::Light2, Five::Card6, "ybxz_zui.mp3"},
    {"fork",     &ybxz_six::scene,  30, {925, 450}, {961, 507}, Six::Light1,  Six::Card7,  "ybxz-yucha.mp3"},
    {"net",      &ybxz_six::scene,  30, {145, 40},  {255, 119}, Six::Light2,  Six::Card8,  "ybxz-yuwang.mp3"},
};
// clang-format on

TEST_P(SpotTest, FiresByItsRectangleAndAgainByItsLightAfterTheReopen) {
    // For the shell the taps fall at 46, 47, 47.75 and 47.8, and its sound must have been counted
    // 0, 1, 1 and 2 times after them: shut, open, shut again, reopened.
    const SpotCase& c = GetParam();
    run(c.scene());
    reach(c.open - 1);
    tap(c.inRect.x, c.inRect.y);
    EXPECT_EQ(count(c.sound), 0);
    reach(c.open);
    tap(c.inRect.x, c.inRect.y);
    EXPECT_EQ(count(c.sound), 1);
    EXPECT_TRUE(art(c.card)->visible());
    // Firing hides the light, but the later taps at its place still count once the spot is open.
    EXPECT_FALSE(art(c.light)->visible());
    reach(c.open + 0.75);
    tap(c.atLight.x, c.atLight.y);
    EXPECT_EQ(count(c.sound), 1);
    reach(c.open + 0.8);
    tap(c.atLight.x, c.atLight.y);
    EXPECT_EQ(count(c.sound), 2);
    EXPECT_TRUE(art(c.card)->visible());
}

INSTANTIATE_TEST_SUITE_P(SnipeAndClam, SpotTest, ::testing::ValuesIn(kSpotCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryTest, WhereTheShellMeetsTheNextButtonTheSpotGoesFirst) {
    run(ybxz_five::scene());
    reach(47.5);
    // One touch that both the spot and the button take. The spot answers first, so its sound comes
    // before the click, and the button then turns the page.
    tap(960, 70);  // the shell's rectangle and the next button
    auto fx = effects();
    // Guards the index below: size() is unsigned, and subtracting 2 from a shorter list would wrap
    // round.
    ASSERT_GE(fx.size(), 2u);
    EXPECT_EQ(fx[fx.size() - 2], "ybxz_ke.mp3");
    EXPECT_EQ(fx.back(), "game3-dianji.mp3");
    EXPECT_TRUE(art(Five::Card5)->visible());
    EXPECT_EQ(scenes(), (std::vector<std::string>{"ybxz_five", "ybxz_six"}));  // on its release
}

// Touches put off the turn on page three. Here three of them, the last a tenth of a second before
// the turn, must leave it at 53.
TEST_F(StoryTest, PageFourTurnsAtItsTimeWhateverTheChildDoes) {
    run(ybxz_four::scene());
    eng::Node* next = page()->button(StoryPage::Button::Next);
    // The two looks lie on either side of the start of the next button's pulse: full size at 45.4,
    // 1.3 times at 45.8.
    reach(45.4);
    EXPECT_NEAR(next->scale(), 1.0f, 1e-4);
    reach(45.8);  // the reminder
    EXPECT_NEAR(next->scale(), 1.3f, 1e-4);
    for (double at : {46.0, 50.0, 52.9}) {
        reach(at);
        tap(500, 300);
    }
    // Both flags are down, so the page neither answers spots nor lets a touch arm a new turn.
    EXPECT_FALSE(page()->canTouch);
    EXPECT_FALSE(page()->canAutoTurn);
    reach(53);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"ybxz_four", "ybxz_five"}));
    // Nine seconds after the turn, longer than the 8 s a touch arms on page three, and well before
    // page five's own turn, 55 s after its start.
    reach(62);  // nothing was left armed
    EXPECT_EQ(scenes().size(), 2u);
}

// ---- leaving

TEST_F(StoryTest, TheButtonsTurnEitherWayAndPageOneHasNoBack) {
    run(ybxz_one::scene());
    // The button exists but is hidden. The tap on its place must neither turn the page nor click.
    EXPECT_FALSE(page()->button(StoryPage::Button::Back)->visible());
    tap(kBack[0], kBack[1]);
    reach(1);
    EXPECT_EQ(scenes().size(), 1u);
    tap(kNext[0], kNext[1]);
    // Waits until the 1 s page turn is over before the next button is tapped.
    reach(2.5);
    EXPECT_EQ(layerName(), "ybxz_two");
    tap(kBack[0], kBack[1]);
    reach(4);
    ASSERT_EQ(scenes(), (std::vector<std::string>{"ybxz_one", "ybxz_two", "ybxz_one"}));
    auto turns = events("scene");
    // Entry 0 is the first scene, so 1 is the turn forward and 2 the turn back.
    EXPECT_FALSE(turns[1].fields["backwards"].asBool());
    EXPECT_TRUE(turns[2].fields["backwards"].asBool());
    EXPECT_FLOAT_EQ(turns[2].fields["duration"].asFloat(), 1.0f);
    EXPECT_EQ(count("game3-dianji.mp3"), 2);  // the hidden back button gave no click
}

struct LeaveCase {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    // True leaves by the back key, false by a tap on the home button.
    bool byKey;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

// Separate from the page timelines, since the ending is left this way too and has no row there.
class LeaveTest : public StoryTest, public ::testing::WithParamInterface<LeaveCase> {};

// Page one is left both ways, each of the others one way. All of them must behave alike, so a new
// scene needs only a row.
const LeaveCase kLeaveCases[] = {
    {"OneByKey", &ybxz_one::scene, true},   {"OneByHome", &ybxz_one::scene, false},
    {"TwoByKey", &ybxz_two::scene, true},   {"ThreeByHome", &ybxz_three::scene, false},
    {"FourByKey", &ybxz_four::scene, true}, {"FiveByHome", &ybxz_five::scene, false},
    {"SixByKey", &ybxz_six::scene, true},   {"EndingByKey", &ybxz_GameOverClass::scene, true},
};

// Leaving early must end the music and the effects once each and go to the menu without a page
// turn.
TEST_P(LeaveTest, GoesHomeAtOnceAndStopsTheMusic) {
    const LeaveCase& c = GetParam();
    run(c.scene());
    reach(2);
    if (c.byKey)
        back();
    else
        tap(kHome[0], kHome[1]);
    // One frame for the change of scene to go through. This story's ending has no delay before
    // home, so it fits the same limit.
    frames(1);
    // Has to hold before entry 1 is read here and below; a page that stayed would leave only one
    // entry.
    ASSERT_EQ(scenes().size(), 2u);
    EXPECT_EQ(scenes()[1], "ChooseStoryLayer");
    // An empty transition means that the scene was replaced directly.
    EXPECT_EQ(events("scene")[1].str("transition"), "");
    EXPECT_EQ(events("music-stop").size(), 1u);
    EXPECT_EQ(events("effects-stop").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(SnipeAndClam, LeaveTest, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the whole story

TEST_F(StoryTest, TheWholeStoryReadsItselfFromPageOneToTheSecondMenu) {
    // The loop below steps until the menu is up, but gives up at 400 s. The menu is due at 327.5,
    // so a story that gets stuck fails the checks instead of running for ever.
    run(ybxz_one::scene());
    while (layerName() != "ChooseStoryLayer" && eng::Director::shared().time() < 400) frames(1);
    // A scene event as it should appear: the layer, its time on the story's clock, and whether it
    // came with a page turn.
    struct Turn {
        const char* to;
        double at;
        bool pageTurn;
    };
    // Each time is the one before plus the length of the page left behind: 46, then 46 + 47.5 =
    // 93.5, then 93.5 + 46 = 139.5, and so on to 285.5 + 42 = 327.5. Changing the length of one
    // page moves every later row.
    const Turn expected[] = {
        {"ybxz_one", 0, false},
        {"ybxz_two", 46, true},
        {"ybxz_three", 93.5, true},
        {"ybxz_four", 139.5, true},
        {"ybxz_five", 192.5, true},
        {"ybxz_six", 247.5, true},
        {"ybxz_GameOverClass", 285.5, true},
        {"ChooseStoryLayer", 327.5, false},
    };
    auto got = events("scene");
    // Equal lengths first, because the loop uses one index for both lists.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        // Adds the layer's name to every failure in this round, since the checks themselves show
        // only values.
        SCOPED_TRACE(expected[i].to);
        EXPECT_EQ(got[i].str("layer"), expected[i].to);
        // Two frames either way, since each page starts its timers on a frame of its own and small
        // delays can add up over the story.
        EXPECT_NEAR(got[i].t, expected[i].at, 2 * kFrame);
        if (expected[i].pageTurn) {
            EXPECT_EQ(got[i].str("transition"), "pageTurn");
            EXPECT_FLOAT_EQ(got[i].fields["duration"].asFloat(), 1.0f);
        } else {
            EXPECT_EQ(got[i].str("transition"), "");
        }
    }
    int music = 0;
    // Counts this story's music alone, as the menu may start its own. One start means that no
    // later page began it again.
    for (auto& e : events("music")) music += e.str("file") == "ybxz_beijingyin.mp3";
    EXPECT_EQ(music, 1);
    // The music plays through all the page turns and is stopped once, on the way to the menu.
    EXPECT_EQ(events("music-stop").size(), 1u);
    std::vector<std::string> views;
    // Keeps page one's entries: its view must have begun (1) and ended (2) once each, in that
    // order.
    for (auto& a : analytics())
        if (a.rfind("ybxz_one", 0) == 0) views.push_back(a);
    EXPECT_EQ(views, (std::vector<std::string>{"ybxz_one:1", "ybxz_one:2"}));
    // Every page gave back what it loaded.
    frames(2);
    // From here on this name hides the frames() method, so the two steps above have to come first.
    // They let the last scene go before the atlases are looked up.
    auto& frames = eng::SpriteFrameCache::shared();
    for (const char* atlas :
         {"ybxz_otherImages.plist", "ImagesClassOne.plist", "ImagesClassTwo.plist",
          "ImagesClassFive.plist", "storyWord.plist", "hjhw_otherImages.plist"})
        EXPECT_FALSE(frames.hasAtlas(atlas)) << atlas;
}
