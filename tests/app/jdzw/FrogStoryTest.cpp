// The frog-in-the-well story: each page's timeline with the states of its
// pictures, the spots with rules of their own, the page that ignores touches,
// and the whole story read without a touch.
#include <cmath>

#include "StoryTest.h"
#include "engine/assets/SpriteFrameCache.h"
#include "stories/jdzw/Jdzw_GameOverClass.h"
#include "stories/jdzw/Jdzw_five.h"
#include "stories/jdzw/Jdzw_four.h"
#include "stories/jdzw/Jdzw_one.h"
#include "stories/jdzw/Jdzw_six.h"
#include "stories/jdzw/Jdzw_three.h"
#include "stories/jdzw/Jdzw_two.h"

namespace {

// Points to tap for the back and home buttons of a page, as x and y.
constexpr float kBack[] = {49, 37}, kHome[] = {45, 723};

// A picture's state at a moment of the page.
struct Look {
    // Seconds since the page started. Entries may share a moment, which then waits only once.
    double at;
    int id;
    // Decides how the numbers are read: opacity from 0 to 255, visible as zero or not, a position
    // as x and y, a scale factor, or degrees.
    enum What { Opacity, Visible, Position, Scale, Rotation } what;
    // The second number is used by Position alone.
    float a, b = 0;
};

// What one page should do when nobody touches it: its sounds and scene changes in moments, and
// samples of its pictures in looks. One test walks through the looks first and compares the
// moments at the end.
struct PageTimeline {
    const char* name;
    // A function and not a finished scene, because the table is built before a test has set up the
    // engine.
    eng::Ref<eng::Scene> (*scene)();
    // A tenth of a second after the page's own turn, such as 37.6 for a turn at 37.5, so that the
    // scene change is already in the trace.
    double until;
    float turn;  // seconds of the forward page turn at the end
    std::vector<Moment> moments;
    std::vector<Look> looks;  // in time order
};

// Moments of a clip repeated by a timer: `times` calls, `every` seconds apart,
// the first one `every` after `from`.
std::vector<Moment> repeated(double from, double every, int times, const char* what) {
    std::vector<Moment> out;
    // Counting from 1 leaves one interval before the first call: from 24.5 every 0.32 s, seven
    // times, gives 24.82, 25.14 and so on to 26.74.
    for (int i = 1; i <= times; ++i) out.push_back({from + every * i, what});
    return out;
}

// Only strings the parts together and doesn't sort them, so the table has to list them in time
// order. On page two the repeated clip ends at 13.6 s, before the part that begins at 14 s.
std::vector<Moment> join(std::vector<std::vector<Moment>> parts) {
    std::vector<Moment> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

using L = Look;
// clang-format off
const PageTimeline kTimelines[] = {
    {"Jdzw_one", &Jdzw_one::scene, 37.6, 0.8f,
     join({{{0, "music jdzw_beijingyin.mp3"},
            {0, "scene Jdzw_one"},
            {0.3, "effect jdzw_timu.mp3"},
            {3, "effect jdzw_1-1.mp3"},
            {17.5, "effect jdzw_1-2.mp3"}},
           repeated(24.5, 0.32, 7, "effect jdzw_wugui.mp3"),
           {{37.5, "effects-stop"},
            {37.5, "scene Jdzw_two"}}}),
     {{0,      Jdzw_one::Bg,     L::Scale,    1.41f},
      {0,      Jdzw_one::Bg,     L::Position, 720, 270},
      {0,      Jdzw_one::Turtle, L::Opacity,  0},
      {4.3,    Jdzw_one::Strip1, L::Opacity,  255},
      {12.1,   Jdzw_one::Bg,     L::Scale,    1.0f},
      {12.1,   Jdzw_one::Bg,     L::Position, 512, 384},
      {18.8,   Jdzw_one::Strip1, L::Opacity,  0},
      {18.8,   Jdzw_one::Strip2, L::Opacity,  255},
      {24.8,   Jdzw_one::Turtle, L::Rotation, 3},
      {26.2,   Jdzw_one::Turtle, L::Opacity,  255},
      {27.1,   Jdzw_one::Turtle, L::Position, 798, 433},
      {27.1,   Jdzw_one::Turtle, L::Rotation, 0},
      {29.4,   Jdzw_one::Light1, L::Visible,  0},
      {29.5,   Jdzw_one::Light1, L::Visible,  1},
      {29.5,   Jdzw_one::Light5, L::Visible,  1},
      {29.5,   Jdzw_one::Card1,  L::Visible,  0}}},
    {"Jdzw_two", &Jdzw_two::scene, 43.1, 1.0f,
     join({{{0, "scene Jdzw_two"},
            {1, "effect jdzw_2-1.mp3"}},
           repeated(11.8, 0.3, 6, "effect jdzw_wugui.mp3"),
           {{14, "effect jdzw_2-2-1.mp3"},
            {26, "effect jdzw_2-2-2.mp3"},
            {43, "effects-stop"},
            {43, "scene Jdzw_three"}}}),
     {{2.3,    Jdzw_two::Strip1, L::Opacity,  255},
      {12.05,  Jdzw_two::Turtle, L::Rotation, 3},
      {13.9,   Jdzw_two::Turtle, L::Position, 217, 265},
      {13.9,   Jdzw_two::Turtle, L::Rotation, 0},
      {15.3,   Jdzw_two::Strip1, L::Opacity,  0},
      {15.3,   Jdzw_two::Strip2, L::Opacity,  255},
      {35,     Jdzw_two::LightA, L::Visible,  1},
      {35,     Jdzw_two::LightB, L::Visible,  1},
      {36,     Jdzw_two::LightA, L::Scale,    1.4f}}},
    {"Jdzw_three", &Jdzw_three::scene, 55.1, 0.8f,
     {{0, "scene Jdzw_three"},
      {1, "effect jdzw_3-1.mp3"},
      {12, "effect jdzw_chouqi.mp3"},
      {20, "effect jdzw_3-2-1.mp3"},
      {33, "effect jdzw_3-2-2.mp3"},
      {43, "effect jdzw_pangxie.mp3"},
      {43.5, "effect jdzw_kedou.mp3"},
      {55, "effects-stop"},
      {55, "scene Jdzw_four"}},
     {{0,      Jdzw_three::Breath,     L::Opacity,  0},
      {12.4,   Jdzw_three::Expression, L::Visible,  0},
      {12.55,  Jdzw_three::Expression, L::Visible,  1},
      {13.05,  Jdzw_three::Breath,     L::Opacity,  255},
      {13.4,   Jdzw_three::Expression, L::Visible,  0},
      {17.05,  Jdzw_three::Breath,     L::Position, 246, 768},
      {18.05,  Jdzw_three::Breath,     L::Scale,    2},
      {19.05,  Jdzw_three::Breath,     L::Opacity,  0},
      {43.35,  Jdzw_three::Crab,       L::Position, 711, 494},
      {43.35,  Jdzw_three::Crab,       L::Opacity,  255},
      {43.85,  Jdzw_three::Tadpole,    L::Position, 953, 569},
      {43.85,  Jdzw_three::Tadpole,    L::Opacity,  255},
      {47,     Jdzw_three::Light1,     L::Visible,  1},
      {47,     Jdzw_three::Light3,     L::Visible,  1}}},
    {"Jdzw_four", &Jdzw_four::scene, 45.1, 0.8f,
     {{0, "scene Jdzw_four"},
      {1, "effect jdzw_4-1.mp3"},
      {19, "effect jdzw_4-2.mp3"},
      {31, "effect jdzw_1-wugui.mp3"},
      {45, "effects-stop"},
      {45, "scene Jdzw_five"}},
     {{0,      Jdzw_four::TurtleMoving, L::Visible, 0},
      {20.3,   Jdzw_four::Strip2,       L::Opacity, 255},
      {28.05,  Jdzw_four::TurtleMoving, L::Visible, 1},
      {28.05,  Jdzw_four::TurtleStill,  L::Visible, 0},
      {32.05,  Jdzw_four::TurtleMoving, L::Visible, 0},
      {32.05,  Jdzw_four::TurtleStill,  L::Visible, 1}}},
    {"Jdzw_five", &Jdzw_five::scene, 55.1, 0.8f,
     {{0, "scene Jdzw_five"},
      {1, "effect jdzw_5-1.mp3"},
      {16, "effect jdzw_5-2-1.mp3"},
      {29, "effect jdzw_5-2-2.mp3"},
      {55, "effects-stop"},
      {55, "scene Jdzw_six"}},
     {{11.05,  Jdzw_five::Bg,    L::Scale,    1.3f},
      {11.05,  Jdzw_five::Bg,    L::Position, 650, 350},
      {14.1,   Jdzw_five::Frog,  L::Rotation, 3},
      {15.85,  Jdzw_five::Frog,  L::Rotation, 0},
      {19.05,  Jdzw_five::Bg,    L::Position, 360, 350},
      {31.9,   Jdzw_five::Bg,    L::Position, 360, 350},
      {47,     Jdzw_five::Bg,    L::Position, 512, 384},
      {47,     Jdzw_five::Bg,    L::Scale,    1.0f},
      {47,     Jdzw_five::Light, L::Visible,  1}}},
    {"Jdzw_six", &Jdzw_six::scene, 45.6, 0.8f,
     {{0, "scene Jdzw_six"},
      {1, "effect jdzw_6-1.mp3"},
      {11.5, "effect jdzw_6-2-1.mp3"},
      {26.5, "effect jdzw_6-2-2.mp3"},
      {45.5, "effects-stop"},
      {45.5, "scene Jdzw_GameOverClass"}},
     {{0,      Jdzw_six::Bg,    L::Scale,    1.5f},
      {0,      Jdzw_six::Bg,    L::Position, 712, 284},
      {25.05,  Jdzw_six::Bg,    L::Scale,    1.0f},
      {25.05,  Jdzw_six::Bg,    L::Position, 512, 384},
      {37.4,   Jdzw_six::Light, L::Visible,  0},
      {37.5,   Jdzw_six::Light, L::Visible,  1}}},
};
// clang-format on

void PrintTo(const PageTimeline& p, std::ostream* os) {
    *os << p.name;
}

// Runs once for each of the six pages in the table. Both tests using it take the page from
// GetParam().
class FrogPageTest : public StoryTest, public ::testing::WithParamInterface<PageTimeline> {
  protected:
    void expectLook(const Look& l) {
        eng::Sprite* s = art(l.id);
        // Leaves the helper when the page has no such picture, since the checks below read from
        // it.
        ASSERT_NE(s, nullptr) << "picture " << l.id;
        SCOPED_TRACE(::testing::Message() << "picture " << l.id << " at " << l.at);
        switch (l.what) {
            case Look::Opacity:
                // Fades are sampled on whole frames, so a few steps of 255 are allowed.
                EXPECT_NEAR(s->opacity(), l.a, 3);
                break;
            case Look::Visible:
                EXPECT_EQ(s->visible(), l.a != 0);
                break;
            case Look::Position:
                EXPECT_NEAR(s->position().x, l.a, 0.01);
                EXPECT_NEAR(s->position().y, l.b, 0.01);
                break;
            case Look::Scale:
                EXPECT_NEAR(s->scale(), l.a, 1e-4);
                break;
            case Look::Rotation:
                EXPECT_NEAR(s->rotation(), l.a, 1e-3);
                break;
        }
    }
};

}  // namespace

TEST_P(FrogPageTest, PlaysItsTimelineAndTurnsByItself) {
    const PageTimeline& p = GetParam();
    run(p.scene());
    // The pictures must be looked at before the turn, while the page that owns them is the current
    // one. reach() only goes forward, which is why the table keeps its looks in time order.
    for (const Look& l : p.looks) {
        reach(l.at);
        expectLook(l);
    }
    reach(p.until);
    expectTimeline(p.moments, "jdzw");
    auto scenes = events("scene");
    // Guards the back() calls below, which need at least one element. The last scene event is the
    // page's own turn.
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back().str("transition"), "pageTurn");
    EXPECT_FLOAT_EQ(scenes.back().fields["duration"].asFloat(), p.turn);
    EXPECT_FALSE(scenes.back().fields["backwards"].asBool());
}

INSTANTIATE_TEST_SUITE_P(Frog, FrogPageTest, ::testing::ValuesIn(kTimelines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FrogPageTest, TheBackKeyStopsTheMusicAndGoesHomeAtOnce) {
    run(GetParam().scene());
    // Five seconds in, before the turn of any page in the table, so the scene change can only come
    // from the key.
    reach(5);
    back();
    // One frame is enough because the key goes home without a page turn.
    frames(1);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(events("music-stop").size(), 1u);
    // Shows that the page is really gone: its pictures are unloaded together with it.
    EXPECT_EQ(eng::SpriteFrameCache::shared().hasAtlas("jdzw_otherImages.plist"), false);
}

TEST_F(StoryTest, PageOneLaysItsCharactersOnTheDriftingWellAndHasNoBackButton) {
    using P = Jdzw_one;
    run(P::scene());
    // As children of the background they drift and scale with it, and their positions are in its
    // coordinates. The hand's 217.5, 672 is therefore not a place on the screen.
    for (int id : {P::Wing, P::Hand, P::Snail, P::Turtle}) EXPECT_EQ(art(id)->parent(), art(P::Bg));
    EXPECT_EQ(art(P::Hand)->position(), eng::Vec2(217.5f, 672));
    EXPECT_FALSE(page()->button(StoryPage::Button::Back)->visible());
    EXPECT_EQ(page()->button(StoryPage::Button::Next)->zOrder(), 150);
    // The next button's picture is mirrored, so the test asks the sprite itself and not only the
    // button node.
    EXPECT_TRUE(dynamic_cast<eng::Sprite*>(page()->button(StoryPage::Button::Next))->flipX());
    EXPECT_EQ(analytics(), std::vector<std::string>{"Jdzw_one:1"});
    // The frog's card stands above the other cards.
    EXPECT_EQ(art(P::Card1)->zOrder(), 150);
    for (int id : {P::Card2, P::Card3, P::Card4, P::Card5}) EXPECT_EQ(art(id)->zOrder(), 50);
    // A tap where the other pages have their back button must do nothing here, so the scene list
    // still holds page one alone.
    tap(kBack[0], kBack[1]);
    reach(1);
    EXPECT_EQ(scenes(), std::vector<std::string>{"Jdzw_one"});
}

// Page one's spots: where to touch, what shows, what sounds at once and what a
// moment later.
struct OneSpot {
    const char* name;
    eng::Vec2 at;
    // A touch shows the card and puts out the light.
    int card, light;
    const char* sound;
    const char* later;  // a second clip 0.8 s after, or nullptr
    // Seconds from the touch until the page takes touches again. It differs from spot to spot:
    // 0.78 for the well, 1.98 for the turtle.
    float reopen;
};

// clang-format off
const OneSpot kOneSpots[] = {
    {"bird",   {58, 603},  Jdzw_one::Card3, Jdzw_one::Light1, "jdzw_bird.mp3",   "jdzw_1-bird.mp3",  1.5f},
    {"frog",   {240, 560}, Jdzw_one::Card1, Jdzw_one::Light2, "jdzw_qingwa.mp3", nullptr,            1.58f},
    {"snail",  {463, 480}, Jdzw_one::Card2, Jdzw_one::Light3, "jdzw_woniu.mp3",  "jdzw_1-woniu.mp3", 1.58f},
    {"turtle", {736, 300}, Jdzw_one::Card4, Jdzw_one::Light4, "jdzw_haigui.mp3", nullptr,            1.98f},
    {"well",   {200, 320}, Jdzw_one::Card5, Jdzw_one::Light5, "jdzw_jing.mp3",   nullptr,            0.78f},
};
// clang-format on

TEST_F(StoryTest, PageOnesSpotsShowTheirCardsAndReopenAfterTheirDelays) {
    using P = Jdzw_one;
    run(P::scene());
    // The lights come on at 29.5 s, and the spots are tried once they are there.
    reach(30);
    for (const OneSpot& s : kOneSpots) {
        SCOPED_TRACE(s.name);
        // Taken before the tap, so the second clip and the reopening are both measured from the
        // touch.
        double t = eng::Director::shared().time();
        tap(s.at.x, s.at.y);
        EXPECT_TRUE(art(s.card)->visible());
        EXPECT_FALSE(art(s.light)->visible());
        EXPECT_EQ(count(s.sound), 1);
        EXPECT_FALSE(page()->canTouch);
        if (s.later) {
            // Two frames before the 0.8 s the clip must still be missing, and one frame after it
            // must have played once. The reopening below is held between two frames in the same
            // way.
            reach(t + 0.8 - 2 * kFrame);
            EXPECT_EQ(count(s.later), 0);
            reach(t + 0.8 + kFrame);
            EXPECT_EQ(count(s.later), 1);
        }
        reach(t + s.reopen - kFrame);
        EXPECT_FALSE(page()->canTouch);
        // Also prepares the next round: with the page still closed, the next spot's tap would be
        // ignored.
        reach(t + s.reopen + kFrame);
        EXPECT_TRUE(page()->canTouch);
    }
    // Every card stays up.
    for (const OneSpot& s : kOneSpots) EXPECT_TRUE(art(s.card)->visible());
}

TEST_F(StoryTest, PageOnesCharactersActWhenTouched) {
    using P = Jdzw_one;
    run(P::scene());
    reach(30);
    tap(240, 560);  // the frog's hand waves three times, 0.8 s later
    reach(30.8 - 2 * kFrame);
    // Counting running actions shows whether the hand moves, whatever its angle at the sampled
    // frame. By 31.9 s the three waves have ended and the count is back to 0.
    EXPECT_EQ(art(P::Hand)->actionCount(), 0u);
    reach(30.9);
    EXPECT_GT(art(P::Hand)->actionCount(), 0u);
    reach(31.9);
    EXPECT_EQ(art(P::Hand)->actionCount(), 0u);

    // The frog's spot reopens 1.58 s after its touch, at 31.58 s, so the turtle can be touched
    // now.
    reach(32);
    tap(736, 300);  // the turtle rocks twice: after 0.8 s and after 1.4 s
    // (within a frame's turn of each peak and rest)
    const double rocks[][2] = {{32.7, 0}, {33.1, 3}, {33.4, 0}, {33.7, 3}, {34.0, 0}};
    for (auto [t, degrees] : rocks) {
        reach(t);
        EXPECT_NEAR(art(P::Turtle)->rotation(), degrees, 0.2) << "at " << t;
    }

    reach(35);
    tap(463, 480);  // the snail crawls twice
    reach(35.8 + kFrame);
    EXPECT_GT(art(P::Snail)->actionCount(), 0u);
    // The two crawls together last 4 * 0.27, or 1.08 s, after the delay of 0.8 s.
    reach(35.8 + 4 * 0.27 + kFrame);
    EXPECT_EQ(art(P::Snail)->actionCount(), 0u);
}

TEST_F(StoryTest, PageThreesPuffHasItsOwnGateAndStartsAfreshEachTime) {
    using P = Jdzw_three;
    run(P::scene());
    reach(47);
    auto* three = layerAs<P>();
    ASSERT_NE(three, nullptr);
    EXPECT_TRUE(three->canChouqi);
    // The narration's own puff at 12 s is counted too, so the touches below start from 1.
    EXPECT_EQ(three->chouqiCount, 1);  // the narration's puff

    tap(718, 500);  // the crab closes the shared gate...
    EXPECT_TRUE(art(P::Card6)->visible());
    EXPECT_FALSE(page()->canTouch);
    tap(271, 517);  // ...but the puff has a gate of its own
    // The puff closes canChouqi when it starts and opens it 4 s later. Since canTouch is already
    // closed by the crab, only the separate gate can have let this touch through.
    EXPECT_FALSE(three->canChouqi);
    EXPECT_EQ(three->chouqiCount, 2);
    EXPECT_EQ(count("jdzw_chouqi.mp3"), 2);
    EXPECT_FALSE(art(P::Light1)->visible());
    // A puff that has run before starts from the breath's own place and size.
    // (the tap's frame has moved it one step)
    EXPECT_NEAR(art(P::Breath)->position().y, 560, 1);
    // The narration's puff ended at y 768, at scale 2 and opacity 0. Without a reset the new one
    // would be invisible and already at the top.
    EXPECT_NEAR(art(P::Breath)->scale(), 1.0f, 0.01);
    EXPECT_EQ(art(P::Breath)->opacity(), 255);
    reach(47.1);
    EXPECT_TRUE(art(P::Expression)->visible());

    reach(48.5);  // the crab's reopen has opened every gate
    EXPECT_TRUE(page()->canTouch);
    // The gate is open only 1.5 s after the puff, well short of its own 4 s, because the crab's
    // reopening covers it as well.
    EXPECT_TRUE(three->canChouqi);
    tap(271, 517);
    EXPECT_EQ(three->chouqiCount, 3);
    EXPECT_TRUE(page()->canTouch);  // the puff leaves the shared gate open

    // The puff at 48.5 s reopens at 52.5 s, so the time has to be past that before the 4 s can be
    // measured cleanly.
    reach(52.6);  // every earlier reopen has run: now the puff alone decides
    tap(271, 517);
    EXPECT_EQ(three->chouqiCount, 4);
    reach(52.6 + 4 - 2 * kFrame);
    tap(271, 517);
    // Two frames early the touch is ignored and the count stays; one frame after the 4 s it is
    // taken.
    EXPECT_EQ(three->chouqiCount, 4);
    reach(52.6 + 4 + kFrame);
    tap(271, 517);
    EXPECT_EQ(three->chouqiCount, 5);
    EXPECT_NEAR(art(P::Breath)->position().y, 560, 1);
    double puff = eng::Director::shared().time();
    reach(puff + 2.5);  // rises in its own time, not pulled by the last puff
    // The rise takes 5 s, so after 2.5 s the breath is halfway from 560 to 768, at 664. The gate
    // reopens after 4 s, while the puff before is still rising, so an old rise left running would
    // push it off this place.
    EXPECT_NEAR(art(P::Breath)->position().y, 560 + (768 - 560) * 0.5, 4);
    // One from the narration and four from the accepted touches; the refused one plays nothing.
    EXPECT_EQ(count("jdzw_chouqi.mp3"), 5);
}

TEST_F(StoryTest, PageFourTurnsAtFortyFiveSecondsWhateverTheChildDoes) {
    run(Jdzw_four::scene());
    // Taps from 2 s to 44 s, every 1.5 s, across both narrations, so that a touch at almost any
    // stage would have its chance to delay the turn.
    for (double t = 2; t < 44.9; t += 1.5) {
        reach(t);
        tap(234, 434);
    }
    EXPECT_FALSE(page()->canTouch);
    // The turn comes even though canAutoTurn is false, so on this page it does not depend on that
    // flag.
    EXPECT_FALSE(page()->canAutoTurn);
    reach(45 - kFrame);
    EXPECT_EQ(scenes(), std::vector<std::string>{"Jdzw_four"});
    down(500, 400);  // a finger held over the turn time does not keep the page
    reach(45 + kFrame);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"Jdzw_four", "Jdzw_five"}));
    // Ends the held touch after the page it began on has been replaced, which must also go well.
    up(500, 400);
}

TEST_F(StoryTest, PageFivesSpotShakesTheFrogWithoutACardOrASound) {
    using P = Jdzw_five;
    run(P::scene());
    // The light comes on at 47 s.
    reach(47.5);
    // The narration has already played clips, so silence is checked as an unchanged number and not
    // as zero.
    size_t sounds = effects().size();
    tap(337, 398);
    EXPECT_FALSE(art(P::Light)->visible());
    EXPECT_EQ(effects().size(), sounds);
    reach(47.5 + 0.2);
    // The frog swings to both sides, so only the size of the angle counts.
    EXPECT_GT(std::abs(art(P::Frog)->rotation()), 1.0f);
    reach(47.5 + 1.9);
    EXPECT_NEAR(art(P::Frog)->rotation(), 0, 1e-3);
    EXPECT_TRUE(page()->canTouch);
}

TEST_F(StoryTest, PageSixsWellSpotShowsItsCardAgainAndAgain) {
    using P = Jdzw_six;
    run(P::scene());
    // Half a second after the light comes on at 37.5 s.
    reach(38);
    tap(830, 270);
    EXPECT_TRUE(art(P::Card5)->visible());
    tap(830, 270);  // still closed
    EXPECT_EQ(count("jdzw_jing.mp3"), 1);
    // A second later the spot has reopened. The card is already up, so the sound count is what
    // proves the second touch was taken.
    reach(39);
    tap(830, 270);
    EXPECT_EQ(count("jdzw_jing.mp3"), 2);
    EXPECT_TRUE(art(P::Card5)->visible());
}

TEST_F(StoryTest, TheBackButtonTurnsBackAndPageOneStartsTheMusicAgain) {
    run(Jdzw_two::scene());
    reach(2);
    tap(kBack[0], kBack[1]);
    auto got = events("scene");
    // The start of page two is the first event and the turn back the second.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].str("layer"), "Jdzw_one");
    EXPECT_TRUE(got[1].fields["backwards"].asBool());
    EXPECT_FLOAT_EQ(got[1].fields["duration"].asFloat(), 0.8f);
    // The run began on page two, which starts no music, so the one event comes from page one as it
    // opens.
    EXPECT_EQ(events("music").size(), 1u);
    // The turn back began at 2 s and lasts 0.8 s, so this tap meets page one after the turn is
    // over.
    reach(3);
    tap(kHome[0], kHome[1]);
    frames(1);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(events("music-stop").size(), 1u);
}

// A page, its scene and the page its back button should lead to. Page one is left out of the table
// because its back button is hidden.
struct BackTurn {
    const char* from;
    eng::Ref<eng::Scene> (*scene)();
    const char* to;
};

const BackTurn kBackTurns[] = {
    {"Jdzw_two", &Jdzw_two::scene, "Jdzw_one"},     {"Jdzw_three", &Jdzw_three::scene, "Jdzw_two"},
    {"Jdzw_four", &Jdzw_four::scene, "Jdzw_three"}, {"Jdzw_five", &Jdzw_five::scene, "Jdzw_four"},
    {"Jdzw_six", &Jdzw_six::scene, "Jdzw_five"},
};

// GoogleTest finds this by the argument's type and prints the page's name in failures, not the raw
// bytes of the struct.
void PrintTo(const BackTurn& b, std::ostream* os) {
    *os << b.from;
}

class FrogBackTest : public StoryTest, public ::testing::WithParamInterface<BackTurn> {};

TEST_P(FrogBackTest, TheBackButtonTurnsBackToThePageBefore) {
    const BackTurn& b = GetParam();
    run(b.scene());
    // The narration starts at 1 s on these pages, so a clip has begun that the turn has to stop.
    reach(2);
    tap(kBack[0], kBack[1]);
    auto got = events("scene");
    // The indexing below needs both events, the page's own start and the turn.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].str("layer"), b.to);
    EXPECT_EQ(got[1].str("transition"), "pageTurn");
    EXPECT_TRUE(got[1].fields["backwards"].asBool());
    EXPECT_FLOAT_EQ(got[1].fields["duration"].asFloat(), 0.8f);
    EXPECT_EQ(events("effects-stop").size(), 1u);
    EXPECT_TRUE(events("music-stop").empty());  // the music goes on
}

INSTANTIATE_TEST_SUITE_P(Frog, FrogBackTest, ::testing::ValuesIn(kBackTurns),
                         [](const auto& info) { return std::string(info.param.from); });

TEST_F(StoryTest, TheWholeFrogStoryReadsItselfFromPageOneToTheSecondMenu) {
    run(Jdzw_one::scene());
    while (layerName() != "ChooseStoryLayer" && eng::Director::shared().time() < 400) frames(1);
    struct Turn {
        const char* to;
        // Seconds since page one started, which add up the pages' own turn times: 37.5 + 43 is
        // 80.5, and 55 more is 135.5. A page's clock therefore starts with its scene event and not
        // after the turn's animation.
        double at;
        float duration;  // 0: no transition
    };
    const Turn expected[] = {
        {"Jdzw_one", 0, 0},
        {"Jdzw_two", 37.5, 0.8f},
        {"Jdzw_three", 80.5, 1.0f},
        {"Jdzw_four", 135.5, 0.8f},
        {"Jdzw_five", 180.5, 0.8f},
        {"Jdzw_six", 235.5, 0.8f},
        {"Jdzw_GameOverClass", 281, 0.8f},
        {"ChooseStoryLayer", 319, 0},
    };
    auto got = events("scene");
    // Also fails when the loop above gave up at 400 s without reaching the home menu, and keeps
    // expected[i] within the table.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(expected[i].to);
        EXPECT_EQ(got[i].str("layer"), expected[i].to);
        // Small roundings to whole frames add up over seven scene changes, so three frames are
        // allowed.
        EXPECT_NEAR(got[i].t, expected[i].at, 3 * kFrame);
        if (expected[i].duration > 0) {
            EXPECT_EQ(got[i].str("transition"), "pageTurn");
            EXPECT_FLOAT_EQ(got[i].fields["duration"].asFloat(), expected[i].duration);
        } else {
            // The first page and the return home come without a transition, which reads as an
            // empty string.
            EXPECT_EQ(got[i].str("transition"), "");
        }
    }
    int music = 0;
    // Adds 1 for the story's own music only, because the home menu may start its own at the end.
    // One start means the music runs through all the pages.
    for (auto& e : events("music")) music += e.str("file") == "jdzw_beijingyin.mp3";
    EXPECT_EQ(music, 1);
    EXPECT_EQ(events("music-stop").size(), 1u);
    std::vector<std::string> views;
    for (auto& a : analytics())
        if (a.rfind("Jdzw_one", 0) == 0) views.push_back(a);
    // rfind with position 0 tests for a beginning. Page one's view starts once and ends once, so
    // the page is neither opened twice nor left without its end being reported.
    EXPECT_EQ(views, (std::vector<std::string>{"Jdzw_one:1", "Jdzw_one:2"}));
    // By the time the home menu is up, none of the story's picture sets may still be loaded.
    for (const char* atlas : {"jdzw_otherImages.plist", "FirstClass.plist", "SecondImages.plist",
                              "FourthImages.plist", "zsms_lionSay.plist"})
        EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas(atlas)) << atlas;
}
