/*
 * Runs a bare game built on OVMainBaseScene to check what that base gives a game: the pause
 * dialog, the star row, the lion's voice and the delayed reward. The tests act through taps, the
 * back key or direct calls on the game, let time pass with wait(), then read nodes, public fields
 * and traced events. Much of it turns on order: the dialog slides in before the game counts as
 * paused, and slides out before the menu and touches work again. A reward that falls due during
 * either slide is held in pendingReward until it may open.
 */
#include "AppHarness.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/audio/Audio.h"
#include "engine/core/Director.h"
#include "games/OVMainBaseScene.h"

namespace {

// The smallest game: a clock that ticks ten times a second, and a count of the
// touches the game itself receives.
class TickGame : public OVMainBaseScene {
  public:
    static eng::Ref<eng::Scene> scene() {
        auto s = eng::Scene::create();
        s->add(eng::create<TickGame>());
        return s;
    }
    bool init() {
        // A failed base init ends here, before touches are enabled or the timer exists.
        if (!OVMainBaseScene::init()) return false;
        setTouchEnabled(true);
        schedule(
            "tick", [this](float) { ++ticks; }, 0.1f);
        return true;
    }
    bool onTouchBegan(const eng::Touch&) override {
        ++touches;
        return true;
    }
    int ticks = 0;
    int touches = 0;
};

// The pause button stands here from the start. The other two are resting places, reached once the
// dialog has slid in; until then those buttons wait near y 950.
const eng::Vec2 kPause{33, 737};
const eng::Vec2 kContinue{606, 384};
const eng::Vec2 kToMenu{414, 389};

class FrameTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        run(TickGame::scene());
        // Music is started so that leaving the game has something to stop: the back test counts
        // one music-stop.
        eng::Audio::shared().playMusic("game5-bgmusic.mp3");
    }
    TickGame* game() const { return layerAs<TickGame>(); }
    // The reward is looked up on the scene, beside the game layer and not inside it.
    eng::Node* reward() const { return scene()->childByTag(OVNewBrushScene::kTag); }
    bool logged(const std::string& line) const {
        for (auto& e : events("log"))
            if (e.str("text") == line) return true;
        return false;
    }
};

}  // namespace

TEST_F(FrameTest, BuildsTheButtonsTheHiddenDialogAndTheStarRow) {
    // The dialog's parts, 1400 to 1600, count as visible but are parked high, at y 945 and above.
    // Node 1700 is the reverse: already in place, but hidden until the dialog opens.
    const struct {
        int tag, z;
        eng::Vec2 position;
        bool visible;
    } nodes[] = {
        {1100, 17, {33, 737}, true},    {1200, 17, {69, 28}, false},
        {1300, 17, {512, 724}, false},  {1500, 206, {414, 950}, true},
        {1600, 206, {606, 945}, true},  {1400, 200, {512, 1048}, true},
        {1700, 198, {512, 384}, false},
    };
    for (auto& n : nodes) {
        eng::Node* node = this->node({n.tag});
        ASSERT_TRUE(node) << n.tag;
        EXPECT_EQ(node->zOrder(), n.z) << n.tag;
        EXPECT_EQ(node->position(), n.position) << n.tag;
        EXPECT_EQ(node->visible(), n.visible) << n.tag;
    }
    // Star n has tag 999 + n, so star 3 is node 1002 at x 378.
    const float xs[] = {271, 324, 378, 432, 485, 539, 592, 645, 699, 752};
    for (int i = 0; i < 10; ++i) {
        eng::Node* star = node({1000 + i});
        ASSERT_TRUE(star);
        EXPECT_EQ(star->position(), eng::Vec2(xs[i], 726));
        EXPECT_EQ(star->zOrder(), 19);
        EXPECT_FALSE(star->visible());
    }
    EXPECT_TRUE(game()->menuClickable);
    EXPECT_FALSE(game()->isPaused);
    EXPECT_EQ(game()->pendingReward, 0);
    EXPECT_EQ(game()->endVoices.size(), 4u);
}

TEST_F(FrameTest, BackOpensTheDialogThenWaitsForItThenLeavesForTheMenu) {
    back();
    back();  // during the slide: nothing
    EXPECT_FALSE(game()->menuClickable);
    EXPECT_FALSE(game()->isPaused);
    EXPECT_TRUE(node({1700})->visible());
    // One stop, not two, shows that the second back was ignored.
    EXPECT_EQ(eng::Trace::shared().count("effects-stop"), 1u);
    // 0.65 s is enough for the slide. The pause comes after it, because a paused director would
    // hold up the slide as well.
    wait(0.65);
    EXPECT_TRUE(game()->isPaused);
    EXPECT_TRUE(eng::Director::shared().paused());
    EXPECT_EQ(node({1400})->position(), eng::Vec2(512, 487));
    EXPECT_EQ(node({1500})->position(), kToMenu);
    EXPECT_EQ(node({1600})->position(), kContinue);
    // The single event is the opening of the game itself; the menu becomes the second.
    EXPECT_EQ(events("scene").size(), 1u);

    back();
    EXPECT_FALSE(eng::Director::shared().paused());
    EXPECT_TRUE(logged("backSecondMenu"));
    EXPECT_EQ(eng::Trace::shared().count("music-stop"), 1u);
    ASSERT_EQ(events("scene").size(), 2u);
    EXPECT_EQ(events("scene").back().str("layer"), "ChooseStoryLayer");
    frames(1);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
}

TEST_F(FrameTest, ThePauseFreezesTheGameAndContinueResumesIt) {
    wait(1);
    int ticks = game()->ticks;
    tap(kPause.x, kPause.y);
    EXPECT_FALSE(game()->touchEnabled());
    wait(0.65);
    ASSERT_TRUE(game()->isPaused);
    // Read afresh because the clock still runs during the slide; from here on it has to stand
    // still.
    ticks = game()->ticks;
    tap(kPause.x, kPause.y);  // again while it stands: nothing
    tap(200, 200);            // the game does not see touches
    wait(3);
    EXPECT_EQ(game()->ticks, ticks);
    EXPECT_EQ(game()->touches, 0);

    tap(kContinue.x, kContinue.y);
    EXPECT_FALSE(game()->isPaused);
    EXPECT_FALSE(eng::Director::shared().paused());
    EXPECT_FALSE(node({1700})->visible());
    // The director resumes at once, but the dialog takes between 0.25 and 0.35 s to leave, and the
    // menu stays locked until then.
    wait(0.25);
    EXPECT_FALSE(game()->menuClickable);
    wait(0.1);
    EXPECT_TRUE(game()->menuClickable);
    EXPECT_TRUE(game()->touchEnabled());
    EXPECT_EQ(node({1600})->position(), eng::Vec2(606, 945));
    // 0.35 s at ten ticks a second gives at least three.
    EXPECT_GE(game()->ticks, ticks + 3);
    tap(200, 200);
    EXPECT_EQ(game()->touches, 1);
    // The dialog's buttons do nothing once it has gone.
    tap(kToMenu.x, kToMenu.y);
    EXPECT_EQ(events("scene").size(), 1u);
}

TEST_F(FrameTest, ARewardDueWhileTheDialogOpensWaitsForContinue) {
    // The 0.3 s delay ends inside the slide, so the reward is neither opened nor lost:
    // pendingReward is nonzero while it is held and back at 0 once it opens.
    game()->CollectionTime(13, 0.3f);
    EXPECT_EQ(game()->brushNumber, 13);
    tap(kPause.x, kPause.y);
    wait(0.65);  // fell due during the slide-in
    EXPECT_EQ(game()->pendingReward, 22);
    EXPECT_EQ(reward(), nullptr);
    wait(2);
    tap(kContinue.x, kContinue.y);
    // No wait after the tap: continue itself opens the held reward.
    ASSERT_NE(reward(), nullptr);
    EXPECT_EQ(game()->pendingReward, 0);
    EXPECT_EQ(dynamic_cast<OVNewBrushScene*>(reward())->awardedBrush, 13);
}

TEST_F(FrameTest, AFinalDelayPausedHalfwayResumesWhereItStood) {
    game()->CollectionTime(8, 3.0f);
    wait(1);
    tap(kPause.x, kPause.y);
    wait(5);  // 0.65 s of it pass while the dialog slides in
    EXPECT_EQ(reward(), nullptr);
    tap(kContinue.x, kContinue.y);
    // 1 s before the tap, 0.65 s of slide and 1.3 s now make 2.95 of the 3 s; the next 0.1 s
    // crosses the end.
    wait(1.3);
    EXPECT_EQ(reward(), nullptr);
    wait(0.1);
    ASSERT_NE(reward(), nullptr);
    EXPECT_EQ(game()->pendingReward, 0);
}

TEST_F(FrameTest, ARewardDueWhileTheDialogClosesOpensOnceItHasGone) {
    tap(kPause.x, kPause.y);
    wait(0.7);
    tap(kContinue.x, kContinue.y);
    // Due after 0.1 s, while the dialog is still sliding out: held at 0.2 s, open by 0.35 s.
    game()->CollectionTime(13, 0.1f);
    wait(0.2);
    EXPECT_EQ(game()->pendingReward, 22);
    wait(0.15);
    EXPECT_NE(reward(), nullptr);
}

TEST_F(FrameTest, BackingOutFromTheDialogDropsTheReward) {
    game()->CollectionTime(13, 2.0f);
    back();
    wait(0.7);
    back();
    // About 1.3 s of the delay were left at the second back, so 3 s would be ample for a surviving
    // timer to fire.
    wait(3);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    for (auto& e : effects()) EXPECT_NE(e, "c-stiker.mp3");
}

TEST_F(FrameTest, StarsShowOnlyForOneToTenAndGlitterForAnyPositiveNumber) {
    game()->showXingXing(3, 800);
    // With 800 the star comes after about one second: hidden at 0.98, shown at 1.03, first
    // oversized and then settling to scale 1.
    wait(0.98);
    EXPECT_FALSE(node({1002})->visible());
    wait(0.05);
    EXPECT_TRUE(node({1002})->visible());
    EXPECT_GT(node({1002})->scale(), 1.0f);
    wait(0.4);
    EXPECT_FLOAT_EQ(node({1002})->scale(), 1.0f);
    EXPECT_EQ(effects(), std::vector<std::string>{"game2-xingxing.mp3"});
    eng::Node* glitter = node({999});
    ASSERT_NE(glitter, nullptr);
    EXPECT_EQ(glitter->position(), eng::Vec2(378, 726));
    EXPECT_EQ(glitter->zOrder(), 101);

    clearTrace();
    game()->showXingXing(0, 800);
    game()->showXingXing(11, 800);
    wait(2);
    // 11 glitters where the last star was; 0 does nothing at all.
    EXPECT_EQ(effects(), std::vector<std::string>{"game2-xingxing.mp3"});
    // Star 3 is still lit from the first call, and 11 has lit no other.
    for (int tag = 1000; tag < 1010; ++tag) EXPECT_EQ(node({tag})->visible(), tag == 1002);
    wait(10);
    EXPECT_EQ(node({999}), nullptr);  // the glitter removes itself

    game()->showXingXing(1, 600);  // the big fish's stars wait three seconds
    wait(2.9);
    EXPECT_FALSE(node({1000})->visible());
    wait(0.2);
    EXPECT_TRUE(node({1000})->visible());
}

TEST_F(FrameTest, TheLionSpeaksOnlyForRightWrongAndEnd) {
    const struct {
        int kind;
        std::vector<std::string> from;
    } cases[] = {
        {44, {"tavi-right1.mp3", "tavi-right2.mp3"}},
        {33, {"tavi-wrong1.mp3", "tavi-wrong2.mp3"}},
        {55, {"taviend-1.mp3", "taviend-2.mp3", "taviend-3.mp3", "taviend-4.mp3"}},
        {45, {}},
        {0, {}},
    };
    for (auto& c : cases) {
        clearTrace();
        // Counted against a baseline, since the game's own tick timer is already running.
        size_t timers = game()->timerCount();
        game()->playTavisEffc(c.kind, 0.5f);
        EXPECT_EQ(game()->timerCount(), timers + (c.from.empty() ? 0 : 1)) << c.kind;
        // The delay is 0.5 s, so there is silence at 0.45 s and one voice by 0.55 s. Which voice
        // it is may vary, so any from the list passes.
        wait(0.45);
        EXPECT_TRUE(effects().empty()) << c.kind;
        wait(0.1);
        auto played = effects();
        ASSERT_EQ(played.size(), c.from.empty() ? 0u : 1u) << c.kind;
        if (!played.empty()) {
            EXPECT_NE(std::find(c.from.begin(), c.from.end(), played[0]), c.from.end()) << c.kind;
        }
    }
}

TEST_F(FrameTest, BackUnderTheRewardDoesWhatItsHomeButtonDoesAndOpensNoDialog) {
    game()->CollectionTime(13, 0);
    wait(4.5);
    ASSERT_NE(reward(), nullptr);
    // The overlay takes this back: the director keeps running and the scene changes within 0.1 s,
    // where the dialog would have needed a second press.
    back();
    EXPECT_FALSE(eng::Director::shared().paused());
    EXPECT_TRUE(game()->menuClickable);  // no dialog under the overlay
    wait(0.1);
    ASSERT_EQ(events("scene").size(), 2u);
    EXPECT_EQ(events("scene").back().str("layer"), "ChooseStoryLayer");
}
