// The fox-and-tiger story: each page's timeline, its characters, the spots
// with rules of their own, and the whole story read without a touch.
#include "StoryTest.h"
#include "stories/hjhw/Five_ProudFox.h"
#include "stories/hjhw/Four_ShaTiger.h"
#include "stories/hjhw/NYGameOver.h"
#include "stories/hjhw/One_hungryTiger.h"
#include "stories/hjhw/Six_End.h"
#include "stories/hjhw/Three_lieFox.h"
#include "stories/hjhw/Two_FoxCome.h"

namespace {

// One row drives one run of the parameterised test: scene builds the page, the clock runs to
// until, the trace is compared with moments, and the last scene event is checked against turn.
struct PageTimeline {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    // Seconds from the start of the page, 0.1 s past the last moment: a page that leaves at 43
    // runs to 43.1. That puts the leaving in the trace and stops before the next page's first
    // effect, which comes 0.5 s in or later.
    double until;
    float turn;  // seconds of the page turn at the end; 0: a plain replacement
    // Seconds and event text in time order, from the page's own start to the scene it gives way
    // to.
    std::vector<Moment> moments;
};

// clang-format off
const PageTimeline kTimelines[] = {
    {"One_hungryTiger", &One_hungryTiger::scene, 43.1, 0.8f,
     {{0, "music hjhw_beijingyin.mp3"},
      {0, "scene One_hungryTiger"},
      {0.23, "effect hjhw_timu.mp3"},
      {3, "effect hjhw_1-1.mp3"},
      {10, "effect hjhw_1-2.mp3"},
      {13.5, "effect hjhw_1-tuzi.wav"},
      {28, "effect hjhw_1-3.mp3"},
      {43, "effects-stop"},
      {43, "scene Two_FoxCome"}}},
    {"Two_FoxCome", &Two_FoxCome::scene, 49.1, 0.8f,
     {{0, "scene Two_FoxCome"},
      {1, "effect hjhw_2-1.mp3"},
      {16, "effect hjhw_2-2-1.mp3"},
      {33, "effect hjhw_2-2-2.mp3"},
      {49, "effects-stop"},
      {49, "scene Three_lieFox"}}},
    {"Three_lieFox", &Three_lieFox::scene, 20.1, 1.0f,
     {{0, "scene Three_lieFox"},
      {1, "effect hjhw_3-1.mp3"},
      {20, "effects-stop"},
      {20, "scene Four_ShaTiger"}}},
    {"Four_ShaTiger", &Four_ShaTiger::scene, 42.6, 0.8f,
     {{0, "scene Four_ShaTiger"},
      {1, "effect hjhw_4-1.mp3"},
      {6, "effect hjhw_wenhao.mp3"},
      {14, "effect hjhw_4-2.mp3"},
      {23.5, "effect hjhw_4-3.mp3"},
      {42.5, "effects-stop"},
      {42.5, "scene Five_ProudFox"}}},
    {"Five_ProudFox", &Five_ProudFox::scene, 34.1, 0.8f,
     {{0, "scene Five_ProudFox"},
      {1, "effect hjhw_5-1.mp3"},
      {13, "effect hjhw_5-2.mp3"},
      {34, "effects-stop"},
      {34, "scene Six_End"}}},
    {"Six_End", &Six_End::scene, 37.1, 0.8f,
     {{0, "scene Six_End"},
      {1, "effect hjhw_6-1.mp3"},
      {12, "effect hjhw_6-2.mp3"},
      {37, "effects-stop"},
      {37, "scene NYGameOver"}}},
    {"NYGameOver", &NYGameOver::scene, 34.6, 0,
     {{0, "scene NYGameOver"},
      {0.5, "effect hjhw-tavi-1.mp3"},
      {17.5, "effect hjhw-tavi-2.mp3"},
      {34.5, "effects-stop"},
      {34.5, "music-stop"},
      {34.5, "scene ChooseStoryLayer"}}},
};
// clang-format on

void PrintTo(const PageTimeline& p, std::ostream* os) {
    *os << p.name;
}

// Joins the story helpers to one table row per instance, so a new row in kTimelines becomes a test
// with no further code.
class PageTimelineTest : public StoryTest, public ::testing::WithParamInterface<PageTimeline> {};

}  // namespace

TEST_P(PageTimelineTest, PlaysItsTimelineAndTurnsByItself) {
    const PageTimeline& page = GetParam();
    run(page.scene());
    reach(page.until);
    expectTimeline(page.moments, "hjhw");
    auto scenes = events("scene");
    // Stops here on an empty trace, because back() on an empty vector is undefined.
    ASSERT_FALSE(scenes.empty());
    // This is the event that leaves the page, as until ends the run before the next page could
    // leave in its turn.
    const eng::TraceEvent& last = scenes.back();
    if (page.turn > 0) {
        EXPECT_EQ(last.str("transition"), "pageTurn");
        EXPECT_FLOAT_EQ(last.fields["duration"].asFloat(), page.turn);
        EXPECT_FALSE(last.fields["backwards"].asBool());
    } else {
        EXPECT_EQ(last.str("transition"), "");
    }
}

// The row's name becomes the end of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(FoxAndTiger, PageTimelineTest, ::testing::ValuesIn(kTimelines),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks page one's clock forward once; reach takes absolute times, so the checks must stay in time
// order.
TEST_F(StoryTest, PageOneNarratesChasesAndOpens) {
    using P = One_hungryTiger;
    run(P::scene());
    EXPECT_FALSE(page()->button(StoryPage::Button::Back)->visible());
    EXPECT_TRUE(page()->button(StoryPage::Button::Next)->visible());
    // The strips wait at opacity 0 while lights and cards wait with their visible flag off, hence
    // the two kinds of check.
    for (int id : {P::Strip1, P::Strip2, P::Strip3}) EXPECT_EQ(art(id)->opacity(), 0);
    for (int id : {P::Light1, P::Light2, P::Light3, P::Card1, P::Card2})
        EXPECT_FALSE(art(id)->visible());

    // Each strip is fully up 1.2 s after its narration starts: 3 + 1.2 = 4.2, 10 + 1.2 = 11.2 and
    // 28 + 1.2 = 29.2. The extra frame lets a fade that ends on that very time finish.
    reach(4.2 + kFrame);
    EXPECT_EQ(art(P::Strip1)->opacity(), 255);
    reach(11.2 + kFrame);
    EXPECT_EQ(art(P::Strip1)->opacity(), 0);
    EXPECT_EQ(art(P::Strip2)->opacity(), 255);
    reach(14.7 + kFrame);  // the rabbit has fled up the slope, the paws keep grabbing
    EXPECT_EQ(art(P::Rabbit)->position(), eng::Vec2(446, 597));
    EXPECT_GT(art(P::Paws)->actionCount(), 0u);
    reach(29.2 + kFrame);
    EXPECT_EQ(art(P::Strip2)->opacity(), 0);
    EXPECT_EQ(art(P::Strip3)->opacity(), 255);
    EXPECT_FALSE(page()->canTouch);

    reach(35);
    EXPECT_TRUE(page()->canTouch);
    EXPECT_TRUE(page()->canAutoTurn);
    for (int id : {P::Light1, P::Light2, P::Light3}) EXPECT_TRUE(art(id)->visible());
    eng::Node* next = page()->button(StoryPage::Button::Next);
    reach(35.8);  // the next button's reminder, 0.4 s after the open time, twice
    EXPECT_FLOAT_EQ(next->scale(), 1.3f);
    reach(36);
    // The light's beat is slower than the button's: 1.4 at 36 and back to 1.0 at 37, while the
    // button peaks at 35.8 and again at 36.6. The checks of the two are therefore interleaved.
    EXPECT_FLOAT_EQ(art(P::Light1)->scale(), 1.4f);
    reach(36.2);
    EXPECT_FLOAT_EQ(next->scale(), 1.0f);
    reach(36.6);
    EXPECT_FLOAT_EQ(next->scale(), 1.3f);
    reach(37);
    EXPECT_FLOAT_EQ(art(P::Light1)->scale(), 1.0f);
    EXPECT_FLOAT_EQ(next->scale(), 1.0f);
    // Scale 1.0 is also what the button shows between beats, so only an empty action list proves
    // that the reminder has ended.
    EXPECT_EQ(next->actionCount(), 0u);
}

TEST_F(StoryTest, PageOnesAnimalDucksAndPeeksOnAlternateTouches) {
    using P = One_hungryTiger;
    run(P::scene());
    // Past the opening at 35 s and before the turn at 43 s; each touch from here puts the turn off
    // further.
    reach(36);
    // The first touch ducks to 407, the second comes up 40 higher to 447, the third ducks again.
    const float ys[] = {407, 447, 407};
    for (float y : ys) {
        tap(800, 500);
        // Long enough for the move to end and the spot to reopen; the count of 3 below shows that
        // no tap met a closed gate.
        reach(eng::Director::shared().time() + 0.6);
        EXPECT_EQ(art(P::Animal)->position(), eng::Vec2(885, y));
    }
    EXPECT_EQ(count("hjhw_1-run.mp3"), 3);
    EXPECT_FALSE(art(P::Light2)->visible());
}

TEST_F(StoryTest, PageOnesTigerGrowlsAndThenItsTummyRumbles) {
    using P = One_hungryTiger;
    run(P::scene());
    reach(36);
    tap(200, 300);
    EXPECT_TRUE(art(P::Card2)->visible());
    EXPECT_FALSE(art(P::Light3)->visible());
    EXPECT_EQ(count("hjhw_tiger.mp3"), 1);
    // One frame before and then on the time itself: the two checks pin the rumble to 0.7 s after
    // the tap at 36.
    reach(36.7 - kFrame);
    EXPECT_EQ(count("hjhw_duzijiao.mp3"), 0);
    reach(36.7);
    EXPECT_EQ(count("hjhw_duzijiao.mp3"), 1);
}

TEST_F(StoryTest, PageTwoDriftsInAndTheFoxsEyesDart) {
    using P = Two_FoxCome;
    run(P::scene());
    EXPECT_FLOAT_EQ(art(P::Bg)->scale(), 1.5f);
    // The eyes are a child of the background, so their position is in its coordinates and the
    // drift and zoom do not alter the expected 810, 572.
    EXPECT_EQ(art(P::FoxEyes)->parent(), art(P::Bg));
    reach(19.6);
    // Off their resting place in mid-dart; half a second later they must be back on it.
    EXPECT_NE(art(P::FoxEyes)->position(), eng::Vec2(810, 572));
    reach(20.1);
    EXPECT_FLOAT_EQ(art(P::Bg)->scale(), 1.0f);
    EXPECT_EQ(art(P::Bg)->position(), eng::Vec2(512, 384));
    EXPECT_EQ(art(P::FoxEyes)->position(), eng::Vec2(810, 572));
}

TEST_F(StoryTest, PageThreesLightsComeUpByThemselvesAndTheTigersHeadCounts) {
    using P = Three_lieFox;
    run(P::scene());
    eng::Node* light1 = node({P::kLight1Tag});
    eng::Node* light2 = node({P::kLight2Tag});
    ASSERT_TRUE(light1 && light2);
    // The tag lookup and the art id must lead to the same node.
    EXPECT_EQ(light1, art(P::Light1));
    reach(12 - kFrame);
    EXPECT_FALSE(light1->visible());
    EXPECT_FALSE(page()->canTouch);
    reach(12);
    EXPECT_TRUE(light1->visible() && light2->visible());
    EXPECT_TRUE(page()->canTouch);

    tap(100, 600);  // the tiger's head, outside the tiger's rectangle
    EXPECT_TRUE(art(P::Card2)->visible());
    EXPECT_FALSE(light1->visible());
    reach(13);
    tapArt(P::Fox);
    EXPECT_TRUE(art(P::Card3)->visible());
    EXPECT_EQ(count("hjhw_tiger.mp3"), 1);
    EXPECT_EQ(count("hjhw_huli.mp3"), 1);
}

TEST_F(StoryTest, PageFoursFoxRunsOffOnceAndLeavesTheTigerOpen) {
    using P = Four_ShaTiger;
    run(P::scene());
    reach(30);
    tap(712, 253);  // before the open time
    EXPECT_EQ(count("hjhw_5-walkout.wav"), 0);
    reach(35);
    tap(712, 253);
    EXPECT_EQ(count("hjhw_5-walkout.wav"), 1);
    // This flag, not the touch gate, makes the run happen once. The gate stays open, so the tiger
    // can answer a tap in the same moment.
    EXPECT_FALSE(layerAs<P>()->foxCanRun);
    EXPECT_TRUE(page()->canTouch);
    EXPECT_FALSE(art(P::Light2)->visible());
    tap(200, 300);  // the tiger, right away
    EXPECT_EQ(count("hjhw_tiger.mp3"), 1);
    EXPECT_TRUE(art(P::Card2)->visible());
    reach(36);
    // Beyond the right edge of the 1024-wide screen.
    EXPECT_EQ(art(P::Fox)->position(), eng::Vec2(1116, 201));
    reach(40);
    tap(708, 223);  // where the fox and its light were
    EXPECT_EQ(count("hjhw_5-walkout.wav"), 1);
}

TEST_F(StoryTest, PageFivesAnimalsLeaveOnceEachWhileTheBirdHopsAgainAndAgain) {
    using P = Five_ProudFox;
    run(P::scene());
    reach(14);  // tiger and fox have walked in
    EXPECT_EQ(art(P::Tiger)->position(), eng::Vec2(131, 401));
    EXPECT_EQ(art(P::Fox)->position(), eng::Vec2(554, 330));
    reach(27);
    tap(1000, 420);  // the goat alone
    EXPECT_TRUE(art(P::Card8)->visible());
    // The exit begins 0.7 s after the tap at 27 and takes a second: the smoke is in mid-curve at
    // 28.1, and by 28.7 it has faded and the goat stands off screen at 1124.
    reach(27.7 + 2 * kFrame);  // the goat's exit: walk-out sound, smoke on its curve
    EXPECT_EQ(count("hjhw_5-walkout.wav"), 1);
    EXPECT_TRUE(art(P::Smoke)->visible());
    EXPECT_EQ(art(P::Smoke)->opacity(), 255);
    reach(28.1);
    EXPECT_EQ(art(P::Smoke)->position(), eng::Vec2(817, 342));
    reach(28.7);
    EXPECT_EQ(art(P::Smoke)->opacity(), 0);
    EXPECT_EQ(art(P::Goat)->position(), eng::Vec2(1124, 335));

    reach(29);
    tap(1000, 420);
    EXPECT_EQ(count("hjhw_shanyang.mp3"), 1);  // gone for this visit
    for (int i = 0; i < 3; ++i) {
        tapArt(P::Bird);
        // Each hop must be over and the gate open again before the next tap, or the count would
        // fall short of 3.
        reach(eng::Director::shared().time() + 1.05);
    }
    EXPECT_EQ(count("hjhw_5-bird1.mp3"), 3);
    EXPECT_EQ(art(P::Bird)->position(), eng::Vec2(625, 551));
    tapArt(P::Tiger);
    EXPECT_TRUE(art(P::Card2)->visible());
}

TEST_F(StoryTest, PageSixsTigerPawGrabsForASecondAndAHalfWhenTouched) {
    using P = Six_End;
    run(P::scene());
    // The paw also grabs once unprompted during the narration; it must be seen to stop by 12 s, so
    // that the later grab can be put down to the touch.
    reach(9.5);
    EXPECT_GT(art(P::Paw)->actionCount(), 0u);
    reach(12);
    EXPECT_EQ(art(P::Paw)->actionCount(), 0u);
    reach(30);
    tap(300, 200);
    EXPECT_TRUE(art(P::Card2)->visible());
    EXPECT_GT(art(P::Paw)->actionCount(), 0u);
    reach(31.5 + kFrame);
    EXPECT_EQ(art(P::Paw)->actionCount(), 0u);
}

// Pages run back to back with no touch, so this catches a wrong order, a lost turn or a drift in
// time that the single-page tests cannot see. The 300 s limit ends the loop if the story gets
// stuck.
TEST_F(StoryTest, TheWholeStoryReadsItselfFromPageOneToTheSecondMenu) {
    run(One_hungryTiger::scene());
    while (layerName() != "ChooseStoryLayer" && eng::Director::shared().time() < 300) frames(1);
    struct Turn {
        const char* to;
        double at;
        float duration;  // 0: no transition
    };
    // Times are running sums of the page lengths in kTimelines: 43, then 43 + 49 = 92, then 92 +
    // 20 = 112. Changing one page's length moves every later row. A duration belongs to the turn
    // into the named page, so page three's 1.0 s stands beside Four_ShaTiger.
    const Turn expected[] = {
        {"One_hungryTiger", 0, 0},    {"Two_FoxCome", 43, 0.8f},      {"Three_lieFox", 92, 0.8f},
        {"Four_ShaTiger", 112, 1.0f}, {"Five_ProudFox", 154.5, 0.8f}, {"Six_End", 188.5, 0.8f},
        {"NYGameOver", 225.5, 0.8f},  {"ChooseStoryLayer", 260, 0},
    };
    auto got = events("scene");
    // Must stop on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].to);
        EXPECT_EQ(got[i].str("layer"), expected[i].to);
        EXPECT_NEAR(got[i].t, expected[i].at, 2 * kFrame);
        if (expected[i].duration > 0) {
            EXPECT_EQ(got[i].str("transition"), "pageTurn");
            EXPECT_FLOAT_EQ(got[i].fields["duration"].asFloat(), expected[i].duration);
        } else {
            EXPECT_EQ(got[i].str("transition"), "");
        }
    }
    // The music plays on across the pages and stops on the way home.
    int music = 0;
    // Counts this track alone, so music under another name does not disturb the check that it
    // starts just once.
    for (auto& e : events("music")) music += e.str("file") == "hjhw_beijingyin.mp3";
    EXPECT_EQ(music, 1);
    EXPECT_EQ(events("music-stop").size(), 1u);
    std::vector<std::string> views;
    // rfind with position 0 is a starts-with test; it leaves out the entries of the other pages.
    for (auto& a : analytics())
        if (a.rfind("One_hungryTiger", 0) == 0) views.push_back(a);
    // The first entry is logged on entering the page and the second once it is gone.
    EXPECT_EQ(views, (std::vector<std::string>{"One_hungryTiger:1", "One_hungryTiger:2"}));
}
