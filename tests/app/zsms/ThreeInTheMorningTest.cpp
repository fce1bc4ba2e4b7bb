// The three-in-the-morning story: each page's timeline and pictures, the
// characters' reactions, the spots with rules of their own, and the whole
// story read without a touch.
#include <algorithm>

#include "StoryTest.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "stories/zsms/ZSMS_GameOverClass.h"
#include "stories/zsms/ZSMS_five.h"
#include "stories/zsms/ZSMS_four.h"
#include "stories/zsms/ZSMS_one.h"
#include "stories/zsms/ZSMS_six.h"
#include "stories/zsms/ZSMS_three.h"
#include "stories/zsms/ZSMS_two.h"

namespace {

// What a picture of the page looks like at a moment.
struct Look {
    // Seconds on the Director's clock. The timeline test passes this value to reach() just before
    // it checks the picture.
    double at;
    int id;
    // Prop picks the getter that expectLook() calls, and so decides how a and b are read.
    enum Prop { Opacity, Visible, Scale, At } prop;
    // For Visible, any value but 0 means shown. Only At reads b, so the other rows can leave it
    // out.
    float a, b = 0;  // the value; At: x and y
};

// One row describes one page, and both parameterised tests below run once for each row. The row
// holds a function rather than a scene, so each test builds a fresh page.
struct PageTimeline {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    // In each row this is 0.1 s after the page turn, for example 46.6 for a turn at 46.5. The turn
    // is then already in the trace when the moments are compared.
    double until;
    const char* next;
    std::vector<Moment> moments;
    // The clock only moves forward, so a look listed too late could not be checked at its own
    // moment. The last look has a second duty: the test expects touches to be open right after it,
    // so it must not come before the page's spots open, nor after the turn.
    std::vector<Look> looks;  // in time order
};

// clang-format off
using L = Look;
// Sums such as 1.7 + 0.4 keep the start of a movement apart from the offset into it: the eye
// begins at 1.7 s and is checked 0.4 s later. Only the first page lists a music moment, because
// the tune started there plays on through the others.
const PageTimeline kTimelines[] = {
    {"ZSMS_one", &ZSMS_one::scene, 46.6, "ZSMS_two",
     {{0, "music zsms_beijingyin.mp3"},
      {0, "effect zsms_timu.mp3"},
      {0, "scene ZSMS_one"},
      {3, "effect zsms_1-1-1.mp3"},
      {19, "effect zsms_1-1-2.mp3"},
      {24.5, "effect zsms_1-2.mp3"},
      {46.5, "effects-stop"},
      {46.5, "scene ZSMS_two"}},
     {{0, ZSMS_one::Bg, L::Scale, 1.5f},
      {0, ZSMS_one::Bg, L::At, 712, 554},
      {0, ZSMS_one::Strip1, L::Opacity, 0},
      {0, ZSMS_one::Light, L::Visible, 0},
      {0, ZSMS_one::Card1, L::Visible, 0},
      {1.5 + 0.2, ZSMS_one::KeeperEyes, L::At, 329, 303},   // the eyes shift to and fro
      {1.7 + 0.2, ZSMS_one::MonkeyEyeA, L::At, 113, 606},
      {1.7 + 0.2, ZSMS_one::MonkeyEyeB, L::At, 139, 619},
      {1.7 + 0.4, ZSMS_one::MonkeyEyeA, L::At, 124, 609},
      {1.5 + 0.6, ZSMS_one::KeeperEyes, L::At, 326, 303},
      {4.2, ZSMS_one::Strip1, L::Opacity, 255},
      {15, ZSMS_one::Bg, L::Scale, 1},
      {15, ZSMS_one::Bg, L::At, 512, 384},
      {25, ZSMS_one::Strip1, L::Opacity, 0},
      {25.7, ZSMS_one::Strip2, L::Opacity, 255},
      {30 + 0.2, ZSMS_one::KeeperEyes, L::At, 329, 303},  // still glancing late on
      {38.5, ZSMS_one::Light, L::Visible, 1}}},
    {"ZSMS_two", &ZSMS_two::scene, 47.6, "ZSMS_three",
     {{0, "scene ZSMS_two"},
      {1, "effect zsms_2-1.mp3"},
      {15.5, "effect zsms_2-2-1.mp3"},
      {32.5, "effect zsms_2-2-2.mp3"},
      {47.5, "effects-stop"},
      {47.5, "scene ZSMS_three"}},
     {{0, ZSMS_two::Tears, L::Scale, 0},
      {0, ZSMS_two::Monkey1, L::At, 665, 608},
      {2.2, ZSMS_two::Strip1, L::Opacity, 255},
      {16, ZSMS_two::Strip1, L::Opacity, 0},
      {16.7, ZSMS_two::Strip2, L::Opacity, 255},
      {39.5, ZSMS_two::Light1, L::Visible, 1},
      {39.5, ZSMS_two::Light4, L::Visible, 1}}},
    {"ZSMS_three", &ZSMS_three::scene, 49.6, "ZSMS_four",
     {{0, "scene ZSMS_three"},
      {1, "effect zsms_3-1.mp3"},
      {14.5, "effect zsms_3-2.mp3"},
      {31.5, "effect zsms_3-3.mp3"},
      {49.5, "effects-stop"},
      {49.5, "scene ZSMS_four"}},
     {{0, ZSMS_three::Bg, L::Scale, 1.45f},
      {0, ZSMS_three::Bundle, L::Scale, 0},
      {2 + 0.2, ZSMS_three::Eye, L::At, 155.5f, 674.5f},
      {2.2, ZSMS_three::Strip1, L::Opacity, 255},
      {2 + 0.4, ZSMS_three::Eye, L::At, 149.5f, 674.5f},
      {10, ZSMS_three::Bg, L::Scale, 1},
      {10, ZSMS_three::Bg, L::At, 512, 384},
      {15.7, ZSMS_three::Strip2, L::Opacity, 255},
      {32.7, ZSMS_three::Strip2, L::Opacity, 0},
      {32.7, ZSMS_three::Strip3, L::Opacity, 255},
      {41.5, ZSMS_three::Light2, L::Visible, 1}}},
    {"ZSMS_four", &ZSMS_four::scene, 44.6, "ZSMS_five",
     {{0, "scene ZSMS_four"},
      {1, "effect zsms_4-1.mp3"},
      {23.5, "effect zsms_4-2.mp3"},
      {44.5, "effects-stop"},
      {44.5, "scene ZSMS_five"}},
     {{0, ZSMS_four::Bg, L::Scale, 1.3f},
      {2.2, ZSMS_four::Strip1, L::Opacity, 255},
      {4 + 0.4, ZSMS_four::Eye, L::At, 480, 359},
      {4 + 1.1, ZSMS_four::Eye, L::At, 505, 357},
      {10, ZSMS_four::Bg, L::Scale, 1},
      {10, ZSMS_four::Bg, L::At, 512, 384},
      {24.7, ZSMS_four::Strip2, L::Opacity, 255},
      {36.5, ZSMS_four::Light, L::Visible, 1}}},
    {"ZSMS_five", &ZSMS_five::scene, 39.6, "ZSMS_six",
     {{0, "scene ZSMS_five"},
      {1, "effect zsms_5-1.mp3"},
      {11.5, "effect zsms_5-2.mp3"},
      {39.5, "effects-stop"},
      {39.5, "scene ZSMS_six"}},
     {{0, ZSMS_five::Eyes, L::Visible, 0},
      {0, ZSMS_five::Nut, L::At, 972.5f, 623},
      {2.2, ZSMS_five::Strip1, L::Opacity, 255},
      {12.7, ZSMS_five::Strip2, L::Opacity, 255},
      {31.5, ZSMS_five::Light3, L::Visible, 1}}},
    {"ZSMS_six", &ZSMS_six::scene, 47.6, "ZSMS_GameOverClass",
     {{0, "scene ZSMS_six"},
      {1, "effect zsms_6-1.mp3"},
      {2, "effect zsms_6-houzijiao.mp3"},
      {20.5, "effect zsms_6-2.mp3"},
      {47.5, "effects-stop"},
      {47.5, "scene ZSMS_GameOverClass"}},
     {{2.2, ZSMS_six::Strip1, L::Opacity, 255},
      {21.7, ZSMS_six::Strip2, L::Opacity, 255},
      {39.5, ZSMS_six::Light1, L::Visible, 1},
      {39.5, ZSMS_six::Light2, L::Visible, 1}}},
};
// clang-format on

void PrintTo(const PageTimeline& p, std::ostream* os) {
    *os << p.name;
}

// Joins the story fixture to the table row, so that the tests can drive a page with reach() and
// check single pictures with expectLook().
class PageTimelineTest : public StoryTest, public ::testing::WithParamInterface<PageTimeline> {
  protected:
    // The ASSERT in here ends only this helper, not the calling test. A missing picture is
    // therefore reported as a failure and the remaining looks are still checked.
    void expectLook(const Look& l) {
        SCOPED_TRACE(testing::Message() << "picture " << l.id << " at " << l.at);
        eng::Sprite* s = art(l.id);
        ASSERT_NE(s, nullptr);
        switch (l.prop) {
            case Look::Opacity:
                // Opacity runs from 0 to 255, so 3 is about one per cent of slack for a fade that
                // has not quite ended on the frame checked.
                EXPECT_NEAR(s->opacity(), l.a, 3);
                break;
            case Look::Visible:
                EXPECT_EQ(s->visible(), l.a != 0);
                break;
            case Look::Scale:
                EXPECT_NEAR(s->scale(), l.a, 0.01);
                break;
            case Look::At:
                // Half a point of slack covers a move sampled on a frame close to its end, yet
                // still tells apart the small glances, such as the keeper's eyes going from x 326
                // to 329.
                EXPECT_NEAR(s->position().x, l.a, 0.5);
                EXPECT_NEAR(s->position().y, l.b, 0.5);
                break;
        }
    }
};

}  // namespace

// Walks one page from its start to its turn without a touch: the looks come first, then the whole
// list of moments, then the details of the turn itself.
TEST_P(PageTimelineTest, PlaysItsTimelineAndTurnsByItself) {
    const PageTimeline& page = GetParam();
    run(page.scene());
    ASSERT_EQ(layerName(), page.name);
    // The local variable named page hides the fixture's page(), hence the this-> here and below.
    // Touches must still be shut at the start.
    EXPECT_FALSE(this->page()->canTouch);
    for (const Look& l : page.looks) {
        // The one frame of slack lets several looks share a time, like the rows at 0, even when
        // the clock has stepped slightly past it.
        ASSERT_GE(l.at, eng::Director::shared().time() - kFrame) << "looks out of time order";
        reach(l.at);
        expectLook(l);
    }
    // The clock now stands at the row's last look, when the story has been told: the spots are
    // open and the page may turn by itself.
    EXPECT_TRUE(this->page()->canTouch);
    EXPECT_TRUE(this->page()->canAutoTurn);
    reach(page.until);
    expectTimeline(page.moments, "zsms");
    auto scenes = events("scene");
    // back() on an empty vector is undefined, so the test has to stop here if no scene was
    // recorded.
    ASSERT_FALSE(scenes.empty());
    const eng::TraceEvent& last = scenes.back();
    EXPECT_EQ(last.str("layer"), page.next);
    EXPECT_EQ(last.str("transition"), "pageTurn");
    EXPECT_FLOAT_EQ(last.fields["duration"].asFloat(), 1.0f);
    EXPECT_FALSE(last.fields["backwards"].asBool());
}

// The three buttons share their places and their order of 100 on each page. Only the visibility of
// the back button depends on the page.
TEST_P(PageTimelineTest, TheButtonsStandWhereTheStorySaysAndThePageHasNoOthers) {
    const PageTimeline& page = GetParam();
    run(page.scene());
    StoryPage* p = this->page();
    struct Row {
        StoryPage::Button which;
        eng::Vec2 at;
    };
    for (Row r : {Row{StoryPage::Button::Next, {978, 37}}, Row{StoryPage::Button::Back, {49, 37}},
                  Row{StoryPage::Button::Home, {45, 723}}}) {
        eng::Node* b = p->button(r.which);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->position(), r.at);
        EXPECT_EQ(b->zOrder(), 100);
    }
    // The first page has nothing to go back to. Its back button still exists, as the loop has just
    // required, but it is hidden.
    EXPECT_EQ(p->button(StoryPage::Button::Back)->visible(), std::string(page.name) != "ZSMS_one");
}

// The page's name becomes the end of the test's name, so a failure shows its page at once. Names
// must be unique within the table, as GoogleTest refuses duplicates.
INSTANTIATE_TEST_SUITE_P(ThreeInTheMorning, PageTimelineTest, ::testing::ValuesIn(kTimelines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- page one

TEST_F(StoryTest, PageOnesMonkeyCallsOutWhenTouchedAfterTheOpenTime) {
    using P = ZSMS_one;
    run(P::scene());
    EXPECT_EQ(analytics(), (std::vector<std::string>{"ZSMS_one:1"}));
    reach(30);
    tap(733, 642);  // the light, before the open time: only the turn is cancelled
    EXPECT_FALSE(art(P::Card1)->visible());
    EXPECT_EQ(count("zsms_monkey.mp3"), 0);
    reach(50);
    // The turn due at 46.5 s has not come, so the tap at 30 s did cancel it, although it opened no
    // card and made no sound.
    EXPECT_EQ(layerName(), "ZSMS_one");

    tap(600, 500);  // inside the rectangle, outside the light
    EXPECT_TRUE(art(P::Card1)->visible());
    EXPECT_FALSE(art(P::Light)->visible());
    EXPECT_EQ(count("zsms_monkey.mp3"), 1);
    // The gate shuts with the tap and opens again by about 50.8 s, so a second tap in between
    // would not count.
    EXPECT_FALSE(page()->canTouch);
    reach(50.8 + 2 * kFrame);  // the monkey jumps and shouts
    EXPECT_EQ(count("zsms_1-houzijiao.mp3"), 1);
    EXPECT_TRUE(page()->canTouch);
    reach(51.4);
    EXPECT_EQ(art(P::Monkey)->frameName(), "zsms_p1houzi3.png");

    tap(600, 500);  // again, after the reopen: the card stays, sound and jump repeat
    reach(52.5);
    EXPECT_EQ(count("zsms_monkey.mp3"), 2);
    EXPECT_EQ(count("zsms_1-houzijiao.mp3"), 2);
    EXPECT_TRUE(art(P::Card1)->visible());
    // The turn waits 8 s after the last touch ends.
    reach(51.4 + 8 - kFrame);
    // The first tap was at 50 s and the second at 51.4 s. A wait still counted from the first
    // would have turned the page at about 58 s, so being here just before 59.4 s shows that the
    // second touch started the wait anew.
    EXPECT_EQ(layerName(), "ZSMS_one");
    reach(51.4 + 8 + 2 * kFrame);
    EXPECT_EQ(scenes().back(), "ZSMS_two");
}

// ---- page two

TEST_F(StoryTest, PageTwosMonkeyJumpsRoundAndItsSpotWaitsForTheJump) {
    using P = ZSMS_two;
    run(P::scene());
    reach(40);
    auto* two = layerAs<P>();
    // Later times are counted from the clock as it really stands, since it need not stop at
    // exactly 40.
    double t = eng::Director::shared().time();
    tapArt(P::Monkey1);
    // Two gates shut here: the monkey's own and the one shared by the whole page. Both must be
    // open again after the last landing.
    EXPECT_FALSE(two->monkeyOneCanTouch);
    EXPECT_FALSE(two->canTouch);
    EXPECT_FALSE(art(P::Light2)->visible());
    // Four leaps of 0.5 s each. The last one ends at (665, 608), where the timeline table has the
    // monkey at the start, so a later jump sets out from the same place.
    const struct {
        double at;
        eng::Vec2 where;
        int jumps;  // a jump sound on each landing but the last
    } kLeaps[] = {
        {0.5, {97, 427}, 1}, {1.0, {446, 137}, 2}, {1.5, {927, 398}, 3}, {2.0, {665, 608}, 3}};
    for (const auto& l : kLeaps) {
        SCOPED_TRACE(l.at);
        reach(t + l.at);
        EXPECT_NEAR(art(P::Monkey1)->position().x, l.where.x, 1);
        EXPECT_NEAR(art(P::Monkey1)->position().y, l.where.y, 1);
        // The place is checked at the landing and the sound slightly later, which gives the
        // landing time to trigger it. The counts add up: 1, 2, 3, and still 3 after the silent
        // last landing.
        reach(t + l.at + kFrame / 2);
        EXPECT_EQ(count("zsms_2-houzitiao2.mp3"), l.jumps);
    }
    EXPECT_TRUE(two->monkeyOneCanTouch);
    EXPECT_TRUE(two->canTouch);

    // The other monkey: its own gate stays shut for its 1.8 s jump.
    reach(43);
    t = eng::Director::shared().time();
    tapArt(P::Monkey2);
    EXPECT_FALSE(two->monkeyTwoCanTouch);
    reach(t + 0.2);
    EXPECT_NEAR(art(P::Monkey2)->position().x, 927, 1);
    EXPECT_NEAR(art(P::Monkey2)->position().y, 398, 1);
    reach(t + 1.8 - 2 * kFrame);
    // Three landings from the first monkey and three from this one make six.
    EXPECT_EQ(count("zsms_2-houzitiao2.mp3"), 6);
    EXPECT_FALSE(two->monkeyTwoCanTouch);
    // If this tap counted, a new jump would begin just before the old one ends. The resting place
    // and the empty action list checked below would then both fail.
    tap(845, 593);  // its light: nothing yet
    reach(t + 1.8 + 2 * kFrame);
    EXPECT_TRUE(two->monkeyTwoCanTouch);
    EXPECT_TRUE(two->canTouch);
    EXPECT_EQ(art(P::Monkey2)->position(), eng::Vec2(845, 620));
    EXPECT_EQ(art(P::Monkey2)->actionCount(), 0u);
    tap(845, 593);  // now it jumps again
    EXPECT_GT(art(P::Monkey2)->actionCount(), 0u);
}

TEST_F(StoryTest, PageTwosMonkeyGateIsNotOpenedByTheSharedGate) {
    using P = ZSMS_two;
    run(P::scene());
    auto* two = layerAs<P>();
    reach(40);
    // Sets by hand a state in which the two gates disagree, so that the monkey's own gate is
    // tested by itself.
    two->monkeyOneCanTouch = false;  // as if monkey one were still in the air
    two->openTouchjudage();
    tap(640, 565);  // light 2 on monkey one
    EXPECT_EQ(art(P::Monkey1)->actionCount(), 0u);
    // The refused tap must leave no trace: the shared gate stays open and the light stays on.
    EXPECT_TRUE(two->canTouch);
    EXPECT_TRUE(art(P::Light2)->visible());
}

TEST_F(StoryTest, PageTwosMonkeyCriesThenSaysTheWord) {
    using P = ZSMS_two;
    run(P::scene());
    reach(40);
    // Drops the narration recorded so far, so the list compared below holds just the two sounds of
    // this tap, in their order.
    clearTrace();
    double t = eng::Director::shared().time();
    tap(700, 200);  // the tears' rectangle
    EXPECT_TRUE(art(P::Card2)->visible());
    EXPECT_EQ(effects(), (std::vector<std::string>{"zsms_2-cry.mp3", "zsms_ku.mp3"}));
    reach(t + 0.4);
    EXPECT_NEAR(art(P::Tears)->scale(), 1.0f, 0.02);
    reach(t + 0.4 + kFrame);  // gone in a blink, then swelling again
    EXPECT_LT(art(P::Tears)->scale(), 0.1f);
    // The two rounds take 2.44 s, which is 1.22 s each. The tears start the page at scale 0 but
    // stay at full size after the second round.
    reach(t + 2.44 + 2 * kFrame);  // twice the five steps, ending full
    EXPECT_NEAR(art(P::Tears)->scale(), 1.0f, 1e-4);
    EXPECT_EQ(art(P::Tears)->actionCount(), 0u);

    tap(900, 100);  // light 4's rectangle
    EXPECT_EQ(count("zsms_2-houzijiao.mp3"), 1);
    EXPECT_FALSE(art(P::Light4)->visible());
}

// ---- page three

TEST_F(StoryTest, PageThreesStoneFliesKnocksTheBundleOpenAndEverythingGoesBack) {
    using P = ZSMS_three;
    run(P::scene());
    reach(42);
    double t = eng::Director::shared().time();
    tap(400, 600);  // the thrower's rectangle
    EXPECT_TRUE(art(P::Card1)->visible());
    EXPECT_EQ(count("zsms_monkey.mp3"), 1);
    // The swing starts 0.75 s after the tap and shows each of its frames for 0.2 s. At 0.95 s the
    // second frame is up, but the stone has not left the hand.
    reach(t + 0.75 + 0.2 + kFrame);  // the swing's second frame
    EXPECT_EQ(art(P::Thrower)->frameName(), "zsms_p3reng2.png");
    EXPECT_EQ(count("zsms_3-rengshitou.mp3"), 0);
    // The stone leaves after the delay and both swing frames, 1.15 s after the tap. The checks
    // that follow count from this moment.
    double flight = t + 0.75 + 0.4;
    reach(flight + 2 * kFrame);
    EXPECT_EQ(count("zsms_3-rengshitou.mp3"), 1);
    // The stone reaches the bundle half a second into its flight. Over the next second the bundle
    // grows from nothing to full size and rises from y 257 to 273, while the stone drops to (988,
    // 30).
    reach(flight + 0.5 + 2 * kFrame);
    EXPECT_EQ(count("zsms_3-qibao.mp3"), 1);
    reach(flight + 1.5 + 2 * kFrame);
    EXPECT_NEAR(art(P::Bundle)->scale(), 1.0f, 1e-4);
    EXPECT_EQ(art(P::Bundle)->position(), eng::Vec2(851, 273));
    EXPECT_EQ(art(P::Stone)->position(), eng::Vec2(988, 30));

    // About 2.65 s have passed since the first tap, so the spot is still shut and the card's sound
    // must not play again.
    tap(400, 600);  // before the 3.1 s reopen: no second throw
    EXPECT_EQ(count("zsms_monkey.mp3"), 1);
    reach(flight + 2.0 + 3 * kFrame);
    // Stone, bundle and thrower are all back in their first state, so that a second throw can play
    // just like the first.
    EXPECT_EQ(art(P::Stone)->position(), eng::Vec2(552.5f, 516));
    EXPECT_FLOAT_EQ(art(P::Bundle)->scale(), 0);
    EXPECT_EQ(art(P::Bundle)->position(), eng::Vec2(851, 257));
    EXPECT_EQ(art(P::Thrower)->frameName(), "zsms_p3reng1.png");

    reach(t + 3.1 + 2 * kFrame);
    tap(400, 600);
    EXPECT_EQ(count("zsms_monkey.mp3"), 2);
}

TEST_F(StoryTest, PageThreesMonkeyShakesTheStoneInItsHand) {
    using P = ZSMS_three;
    run(P::scene());
    reach(42);
    tap(164, 390);
    EXPECT_TRUE(art(P::Card3)->visible());
    EXPECT_EQ(count("zsms_shitou.mp3"), 1);
    reach(42 + 0.75 + 2 * kFrame);
    EXPECT_EQ(count("zsms_3-houzi.mp3"), 1);
    EXPECT_GT(art(P::Hand)->actionCount(), 0u);
    // Each round of two frames and a rest lasts 0.6 s, so two rounds end 1.2 s after the shaking
    // began.
    reach(42 + 0.75 + 1.2 + 2 * kFrame);  // twice two frames and a rest
    EXPECT_EQ(art(P::Hand)->actionCount(), 0u);
    EXPECT_TRUE(page()->canTouch);
}

// ---- page four

TEST_F(StoryTest, PageFoursEyeGlancesThreeTimesAndThenStaysStill) {
    using P = ZSMS_four;
    run(P::scene());
    for (double at : {4.0, 8.0, 12.0}) {
        // One frame before each start the eye must be idle. This shows both that the glance begins
        // on time and that the one before it has ended.
        reach(at - kFrame);
        EXPECT_EQ(art(P::Eye)->actionCount(), 0u) << at;
        reach(at + 0.4 + kFrame);
        EXPECT_EQ(art(P::Eye)->position(), eng::Vec2(480, 359)) << at;
    }
    // The repeating timer has to be gone after the third glance, not merely waiting for its next
    // turn.
    EXPECT_FALSE(page()->isScheduled("eyeLeftAction"));
    // A fourth glance would be due at 16 s, and 0.4 s later the eye would have moved to (480,
    // 359). At 16.5 s it would show.
    reach(16.5);
    EXPECT_EQ(art(P::Eye)->actionCount(), 0u);
    EXPECT_EQ(art(P::Eye)->position(), eng::Vec2(505, 357));

    reach(37);
    tap(900, 470);
    EXPECT_TRUE(art(P::Card4)->visible());
    EXPECT_EQ(count("zsms_guozi.mp3"), 1);
}

// ---- page five

TEST_F(StoryTest, PageFivesNutFallsFliesAndIsBackBeforeItsSpotReopens) {
    using P = ZSMS_five;
    run(P::scene());
    reach(32);
    double t = eng::Director::shared().time();
    tapArt(P::Nut);
    EXPECT_FALSE(art(P::Light1)->visible());
    EXPECT_EQ(count("zsms_5-xialuo.mp3"), 1);
    EXPECT_FALSE(art(P::Card5)->visible());
    reach(t + 0.1);  // half-way down its 0.2 s fall to (994, 339)
    EXPECT_NEAR(art(P::Nut)->position().x, (972.5 + 994) / 2, 1);
    EXPECT_NEAR(art(P::Nut)->position().y, (623 + 339) / 2, 1);
    reach(t + 0.18 + 2 * kFrame);  // the eyes peep out for 0.3 s
    EXPECT_TRUE(art(P::Eyes)->visible());
    // The nut arrives just after its fade has begun at 0.39 s, so it has to be in place and still
    // partly visible here.
    reach(t + 0.4 + 2 * kFrame);
    EXPECT_EQ(art(P::Nut)->position(), eng::Vec2(830, 345));
    EXPECT_GT(art(P::Nut)->opacity(), 0);
    reach(t + 0.5 + 2 * kFrame);  // faded from 0.39 s for 0.1 s; the eyes are gone again
    EXPECT_EQ(art(P::Nut)->opacity(), 0);
    EXPECT_FALSE(art(P::Eyes)->visible());
    // The nut is invisible when it is put back, so the jump home is not seen. Only then does it
    // return to full opacity.
    reach(t + 0.6 + 2 * kFrame);
    EXPECT_EQ(art(P::Nut)->position(), eng::Vec2(972.5f, 623));
    EXPECT_EQ(art(P::Nut)->opacity(), 255);
    // The spot reopens at 0.65 s, after the nut is home at 0.6 s. Were the order reversed, a quick
    // tap could start the fall from the wrong place.
    EXPECT_FALSE(page()->canTouch);
    reach(t + 0.65 + 2 * kFrame);
    EXPECT_TRUE(page()->canTouch);
}

TEST_F(StoryTest, PageFiveFiresOnlyTheEarlierOfTwoOverlappingSpots) {
    using P = ZSMS_five;
    run(P::scene());
    reach(32);
    tap(700, 300);  // inside both the "three" rectangle and the second monkey's
    // A touch goes to one spot only. Both rectangles contain (700, 300), and the sound of the
    // second must stay silent.
    EXPECT_EQ(count("zsms_san.mp3"), 1);
    EXPECT_EQ(count("zsms_5-monkey2.mp3"), 0);
    EXPECT_TRUE(art(P::Card5)->visible());
    EXPECT_TRUE(art(P::Light4)->visible());
    // One second is enough for the page to accept touches again, so the other monkey answers.
    reach(33);
    tap(100, 130);
    EXPECT_EQ(count("zsms_5-monkey1.mp3"), 1);
}

// ---- page six

TEST_F(StoryTest, PageSixsMonkeyClapsAgainWhenTouched) {
    using P = ZSMS_six;
    run(P::scene());
    reach(2.6);
    EXPECT_GT(art(P::Hand)->actionCount(), 0u);
    // Four rounds of two frames at 0.15 s make 1.2 s. Clapping that starts at 2 s is therefore
    // over at 3.2 s, just before this check.
    reach(3.3);  // four rounds of two 0.15 s frames
    EXPECT_EQ(art(P::Hand)->actionCount(), 0u);
    reach(40);
    tap(700, 600);
    EXPECT_TRUE(art(P::Card7)->visible());
    EXPECT_EQ(count("zsms_xiao.mp3"), 1);
    reach(40 + 0.75 + 2 * kFrame);
    // One of the two cries is the page's own at 2 s, the other comes from the tap.
    EXPECT_EQ(count("zsms_6-houzijiao.mp3"), 2);
    EXPECT_GT(art(P::Hand)->actionCount(), 0u);
    reach(41.5);
    tap(400, 500);
    EXPECT_TRUE(art(P::Card6)->visible());
    EXPECT_EQ(count("zsms_si.mp3"), 1);
}

// ---- buttons and leaving

TEST_F(StoryTest, TheBackButtonTurnsBackAndSilencesThePage) {
    run(ZSMS_three::scene());
    reach(2);
    tap(49, 37);
    // The turn is recorded as soon as the button is released, without waiting for further frames.
    ASSERT_EQ(scenes(), (std::vector<std::string>{"ZSMS_three", "ZSMS_two"}));
    auto turn = events("scene").back();
    EXPECT_EQ(turn.str("transition"), "pageTurn");
    EXPECT_TRUE(turn.fields["backwards"].asBool());
    EXPECT_FLOAT_EQ(turn.fields["duration"].asFloat(), 1.0f);
    EXPECT_EQ(events("effects-stop").size(), 1u);
    // Leaving for another page of the story stops the narration, but the music has to play on.
    EXPECT_TRUE(events("music-stop").empty());
}

TEST_F(StoryTest, ATouchThatLeavesAButtonKeepsItPressedAndDoesNothingElse) {
    run(ZSMS_two::scene());
    reach(2);
    down(978, 37);
    frames(1);
    up(500, 700);
    // Three more seconds give a wrongly started turn time to appear in the trace.
    reach(5);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"ZSMS_two"}));
    EXPECT_FLOAT_EQ(page()->button(StoryPage::Button::Next)->scale(), 1.2f);
    EXPECT_EQ(count("game3-dianji.mp3"), 1);
}

// Runs the same page twice, once for each way out, and expects the same scene, the same stops and
// the same release of the atlas from both.
TEST_F(StoryTest, HomeButtonAndBackKeyLeaveForTheSecondMenuAndGiveBackTheAtlases) {
    for (bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "home button");
        run(ZSMS_three::scene());
        // Counting from the present time makes the wait right in the second round too, whatever
        // the clock shows by then.
        reach(eng::Director::shared().time() + 2);
        clearTrace();
        // Holding a reference keeps the button alive while its page is being left, so its scale
        // can still be read after the touch.
        eng::Ref<eng::Node> home(page()->button(StoryPage::Button::Home));
        if (key) {
            back();
        } else {  // a touch that slides onto the home button and ends there
            // The touch begins outside the button, so the slide alone has to press it and the
            // release has to count as a click.
            down(300, 700);
            frames(1);
            up(45, 723);
            EXPECT_FLOAT_EQ(home->scale(), 1.2f);
        }
        ASSERT_EQ(scenes(), (std::vector<std::string>{"ChooseStoryLayer"}));
        EXPECT_EQ(events("music-stop").size(), 1u);
        EXPECT_EQ(events("effects-stop").size(), 1u);
        // The old page is not expected to be gone at once. Its atlas is checked after two frames,
        // when the page has had time to be released.
        frames(2);
        EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("zsms_imageThree.plist"));
    }
}

TEST_F(StoryTest, TheWholeStoryReadsItselfFromPageOneToTheSecondMenu) {
    run(ZSMS_one::scene());
    EXPECT_EQ(eng::objects::live("ZSMS_one"), 1);
    while (layerName() != "ChooseStoryLayer" && eng::Director::shared().time() < 400) frames(1);
    struct Turn {
        const char* to;
        double at;
        bool pageTurn;
    };
    // Each time is the one before plus that page's own turning time: 46.5 + 47.5 = 94, then 94 +
    // 49.5 = 143.5. The second taken by the page turn is not added, because a new page's clock
    // starts together with the turn. The last page stays for 37 s.
    const Turn expected[] = {
        {"ZSMS_one", 0, false},
        {"ZSMS_two", 46.5, true},
        {"ZSMS_three", 94, true},
        {"ZSMS_four", 143.5, true},
        {"ZSMS_five", 188, true},
        {"ZSMS_six", 227.5, true},
        {"ZSMS_GameOverClass", 275, true},
        {"ChooseStoryLayer", 312, false},
    };
    auto got = events("scene");
    // This has to be an ASSERT, because the loop below indexes expected by the number of scenes
    // recorded.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].to);
        EXPECT_EQ(got[i].str("layer"), expected[i].to);
        // The slack stays at two frames even for the last entry at 312 s, so small delays may not
        // add up from page to page.
        EXPECT_NEAR(got[i].t, expected[i].at, 2 * kFrame);
        EXPECT_EQ(got[i].str("transition"), expected[i].pageTurn ? "pageTurn" : "");
        if (expected[i].pageTurn) {
            EXPECT_FLOAT_EQ(got[i].fields["duration"].asFloat(), 1.0f);
        }
    }
    // The music plays on across the pages and stops on the way home.
    int music = 0;
    // The comparison yields 0 or 1, so the sum counts how often the tune was started. Once means
    // that no page started it again.
    for (auto& e : events("music")) music += e.str("file") == "zsms_beijingyin.mp3";
    EXPECT_EQ(music, 1);
    EXPECT_EQ(events("music-stop").size(), 1u);
    frames(2);
    auto views = analytics();
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.front(), "ZSMS_one:1");
    // The first page reports itself with 1 when it opens, and with 2 exactly once in the whole
    // reading.
    EXPECT_EQ(std::count(views.begin(), views.end(), "ZSMS_one:2"), 1);
    // Every page is gone once the home menu runs.
    for (const char* name : {"ZSMS_one", "ZSMS_two", "ZSMS_three", "ZSMS_four", "ZSMS_five",
                             "ZSMS_six", "ZSMS_GameOverClass"})
        EXPECT_EQ(eng::objects::live(name), 0) << name;
    // The pages must give back their atlases as well as their objects, or the pictures would stay
    // in memory behind the menu.
    for (const char* atlas : {"zsms_Imgesone.plist", "zsms_imageThree.plist",
                              "ImagesClassSix.plist", "zsms_otherImage.plist"})
        EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas(atlas)) << atlas;
}
