/*
 * Puts the brush reward overlay on a running scene and checks which brush it awards, what it
 * stores, how its show unfolds and where its two buttons lead. SetUp() runs a scene with a layer
 * that counts touches; reward() then adds the overlay to that scene, and shown() finds it again by
 * tag, so a removed overlay reads as null. The award depends on the brushes owned in the shared
 * settings and, for a pair owned in full, on the shared random generator, so a test sets these
 * before it calls reward().
 */
#include <cmath>

#include "AppHarness.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Random.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"

namespace {

// What lies under the overlay: a layer and a menu button that count what reaches them.
class StandInGame : public eng::Layer {
  public:
    bool init() {
        if (!Layer::init()) return false;
        setTouchEnabled(true);
        auto button =
            eng::MenuButton::create("stop.png", "", [this](eng::MenuButton&) { ++presses; });
        auto menu = eng::Menu::create({button});
        menu->setPosition(33, 737);
        add(menu);
        return true;
    }
    // Claims every touch that arrives, so anything the overlay lets through shows up in the count.
    bool onTouchBegan(const eng::Touch&) override {
        ++touches;
        return true;
    }
    int touches = 0;
    int presses = 0;
};

// Buttons once they have dropped in.
const eng::Vec2 kHome{414, 389};
const eng::Vec2 kBackToGame{606, 384};

class RewardTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        auto s = eng::Scene::create();
        game = eng::create<StandInGame>();
        s->add(game);
        run(s);
    }
    // Sets the flags straight in the settings, past BrushStore::unlock(). A test that counts
    // writes afterwards has to clear the trace first.
    void own(std::initializer_list<int> ids) {
        for (int id : ids) eng::Settings::shared().setBool(BrushStore::keyFor(id), true);
    }
    // The scene keeps the overlay alive, not the caller: the pointer must not be used once the
    // overlay has been removed.
    OVNewBrushScene* reward(int asked) {
        return OVNewBrushScene::createWithScene(scene(), asked).get();
    }
    OVNewBrushScene* shown() const {
        return scene() ? scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag) : nullptr;
    }
    // Empty when there is no overlay or no brush sprite, so a comparison fails instead of
    // crashing.
    std::string brushFrame() const {
        auto* b = shown() ? shown()->childByTag<eng::Sprite>(OVNewBrushScene::kTagBrush) : nullptr;
        return b ? b->frameName() : "";
    }
    // A seed whose first number has the given lowest bit: the coin the reward tosses.
    static uint32_t seedForCoin(unsigned bit) {
        // Tries 1, 2, 3 and so on until the first number drawn has the wanted bit. The search
        // leaves the generator one draw past that seed, so the caller has to seed it again with
        // the result.
        for (uint32_t s = 1;; ++s) {
            eng::Random::shared().seed(s);
            if ((eng::Random::shared().next() & 1u) == bit) return s;
        }
    }
    double firstTime(const std::string& file) const {
        for (auto& e : events("effect"))
            if (e.str("file") == file) return e.t;
        // An effect can play at time 0, so "never played" needs a negative value.
        return -1;
    }
    // A reference of the test's own, so the counters can still be read after the scene has let go
    // of the layer.
    eng::Ref<StandInGame> game;
};

}  // namespace

// For a pair, asking for 5 gives 5 as long as 5 is not owned, even if 10 is; with only 5 owned it
// gives 10. With both owned, an odd first random number gives 5 and an even one gives 10. The
// other numbers give their own brush even when it is owned already, as 17 shows.
TEST_F(RewardTest, EveryGameNumberAwardsItsBrushAndPairsGoFirstSecondThenCoin) {
    const struct {
        int asked;
        std::vector<int> owned;
        int coin;  // -1: no toss expected
        int awarded;
        int gameCode;
    } cases[] = {
        {1, {}, -1, 1, 7},
        {16, {}, -1, 16, 7},
        {17, {1, 16, 17}, -1, 17, 7},
        {2, {}, -1, 2, 5},
        {3, {}, -1, 3, 5},
        {19, {}, -1, 19, 5},
        {4, {}, -1, 4, 0},
        {11, {}, -1, 11, 0},
        {12, {}, -1, 12, 0},
        {7, {}, -1, 7, 0},
        {9, {}, -1, 9, 0},
        {10, {}, -1, 10, 0},
        {14, {}, -1, 14, 0},
        {18, {}, -1, 18, 0},
        // pairs: first, then second, then either by the coin
        {5, {}, -1, 5, 6},
        {5, {5}, -1, 10, 6},
        {5, {10}, -1, 5, 6},
        {5, {5, 10}, 1, 5, 6},
        {5, {5, 10}, 0, 10, 6},
        {6, {}, -1, 6, 2},
        {6, {6}, -1, 7, 2},
        {6, {6, 7}, 1, 6, 2},
        {6, {6, 7}, 0, 7, 2},
        {8, {}, -1, 8, 3},
        {8, {8}, -1, 9, 3},
        {8, {8, 9}, 1, 8, 3},
        {8, {8, 9}, 0, 9, 3},
        {13, {}, -1, 13, 1},
        {13, {13}, -1, 14, 1},
        {13, {13, 14}, 1, 13, 1},
        {13, {13, 14}, 0, 14, 1},
        {15, {}, -1, 15, 4},
        {15, {15}, -1, 18, 4},
        {15, {15, 18}, 1, 15, 4},
        {15, {15, 18}, 0, 18, 4},
    };
    for (auto& c : cases) {
        std::string what = "asked " + std::to_string(c.asked) + ", coin " + std::to_string(c.coin);
        // Forgets the brushes awarded by the case before; it has to come before own(), or it would
        // wipe this case's brushes too.
        eng::Settings::shared().reset();
        for (int id : c.owned) own({id});
        // Seeded last, so that the toss is the first number drawn from the seed.
        if (c.coin >= 0) eng::Random::shared().seed(seedForCoin(unsigned(c.coin)));
        OVNewBrushScene* r = reward(c.asked);
        ASSERT_TRUE(r) << what;
        EXPECT_EQ(r->awardedBrush, c.awarded) << what;
        EXPECT_EQ(r->rewardGameCode, c.gameCode) << what;
        EXPECT_EQ(brushFrame(), "brushS" + std::to_string(c.awarded) + ".png") << what;
        EXPECT_TRUE(BrushStore::isUnlocked(c.awarded)) << what;
        // The overlay's own list has to show the award as well, not just the store.
        EXPECT_TRUE(r->brushes[size_t(c.awarded - 1)].unlocked) << what;
        // Otherwise shown() could find this overlay in the next case instead of the new one.
        r->removeFromParent();
    }
}

TEST_F(RewardTest, TheNewBrushIsFlushedToTheStoreButAnOwnedOneWritesNothing) {
    reward(13);
    // Drops what is only in memory, so the brush is found below only if the award was flushed.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(13));
    EXPECT_EQ(eng::Trace::shared().count("flush"), 1u);
    shown()->removeFromParent();

    own({4});
    eng::Settings::shared().flush();
    // The test's own writes are flushed and forgotten here; what is counted below comes from the
    // reward alone.
    clearTrace();
    reward(4);
    // Longer than the whole show, whose buttons are in place after 4.3 seconds.
    wait(4.5);
    EXPECT_EQ(eng::Trace::shared().count("setting"), 0u);
    EXPECT_EQ(eng::Trace::shared().count("flush"), 0u);
    // ... and the show is the same.
    EXPECT_EQ(brushFrame(), "brushS4.png");
    EXPECT_NE(shown()->childByTag(OVNewBrushScene::kTagHomeButton), nullptr);
}

// The waits add up to checks at 1.5, 2.5, 2.7, 3.3 and 4.3 seconds: the brush has shrunk, the box
// is open, the brush is on its way, the box is closed again, the buttons have landed.
TEST_F(RewardTest, TheShowRunsItsTimelineFromShrinkToButtons) {
    OVNewBrushScene* r = reward(8);
    ASSERT_EQ(scene()->childByTag(OVNewBrushScene::kTag), r);
    EXPECT_EQ(r->zOrder(), OVNewBrushScene::kZ);
    auto* brush = r->childByTag(OVNewBrushScene::kTagBrush);
    auto* box = r->childByTag<eng::Sprite>(OVNewBrushScene::kTagBox);
    auto* lights = r->childByTag(OVNewBrushScene::kTagLights);
    ASSERT_TRUE(brush && box && lights);
    EXPECT_FLOAT_EQ(brush->scale(), 1.8f);
    EXPECT_EQ(box->frameName(), "box1.png");
    EXPECT_EQ(box->position(), eng::Vec2(-50, 0));
    EXPECT_TRUE(lights->visible());
    EXPECT_EQ(lights->boundingBox(), eng::Rect(282, 148, 459, 477));
    EXPECT_EQ(lights->children().size(), 4u);
    EXPECT_EQ(r->lightLine->opacity(), 0);
    EXPECT_EQ(firstTime("c-stiker.mp3"), 0);

    wait(1.5);
    EXPECT_FLOAT_EQ(brush->scale(), 1.2f);
    EXPECT_EQ(r->lightLine->opacity(), 255);
    wait(1.0);  // the box has slid in and opens
    // Looked up afresh after each change, so the test holds whether the show changes the sprite's
    // frame or puts another sprite in its place.
    box = r->childByTag<eng::Sprite>(OVNewBrushScene::kTagBox);
    EXPECT_EQ(box->frameName(), "box2.png");
    EXPECT_EQ(box->position(), eng::Vec2(160, 205));
    EXPECT_NEAR(firstTime("c-close.mp3"), 2.5, 0.05);
    wait(0.2);
    // Without a touch the brush leaves by itself: the box opens at 2.5 and the brush's sound
    // follows at 2.6, so the box waits for about a tenth of a second.
    EXPECT_FALSE(r->isBoxOpen);
    EXPECT_NEAR(firstTime("c-pauldown.mp3"), 2.6, 0.05);
    EXPECT_EQ(r->childByTag(OVNewBrushScene::kTagHomeButton), nullptr);
    wait(0.6);  // into the box: closed again, the buttons start to drop
    box = r->childByTag<eng::Sprite>(OVNewBrushScene::kTagBox);
    EXPECT_EQ(box->frameName(), "box1.png");
    EXPECT_FALSE(brush->visible());
    EXPECT_FALSE(lights->visible());
    EXPECT_NEAR(firstTime("c-pointout.mp3"), 3.2, 0.05);
    wait(1.0);
    EXPECT_EQ(r->childByTag(OVNewBrushScene::kTagPanel)->position(), eng::Vec2(512, 487));
    EXPECT_EQ(r->childByTag(OVNewBrushScene::kTagHomeButton)->position(), kHome);
    EXPECT_EQ(r->childByTag(OVNewBrushScene::kTagGameButton)->position(), kBackToGame);
    // The closing sound comes twice, when the box opens and when it shuts; firstTime() reports
    // just the first of them.
    EXPECT_EQ(effects(), (std::vector<std::string>{"c-stiker.mp3", "c-close.mp3", "c-pauldown.mp3",
                                                   "c-close.mp3", "c-pointout.mp3"}));
}

TEST_F(RewardTest, ATouchOnTheLightsSendsTheBrushWhileTheBoxWaitsAndNothingReachesTheGame) {
    OVNewBrushScene* r = reward(6);
    tap(512, 384);  // early touches do nothing
    tap(33, 737);   // not even on the game's own button
    wait(2.5);      // the box has just opened
    frames(1);
    ASSERT_TRUE(r->isBoxOpen);
    // The brush has not left yet, so the sound found after the press comes from the touch and not
    // from the timer.
    EXPECT_EQ(firstTime("c-pauldown.mp3"), -1);
    down(512, 384);
    // The press alone sends the brush; it does not wait for the finger to lift.
    EXPECT_FALSE(r->isBoxOpen);
    EXPECT_GE(firstTime("c-pauldown.mp3"), 0);
    up(512, 384);
    wait(5);
    // A point away from both buttons, after the show has ended: the overlay still keeps touches
    // from the game.
    tap(100, 700);
    EXPECT_EQ(game->touches, 0);
    EXPECT_EQ(game->presses, 0);
    // Only the sounds of the show, no button press.
    for (auto& e : effects()) EXPECT_NE(e, "s-game.mp3");
}

TEST_F(RewardTest, APressThatSlidesOffAButtonDoesNothing) {
    OVNewBrushScene* r = reward(13);
    wait(4.5);
    for (eng::Vec2 button : {kHome, kBackToGame}) {
        // Empties the trace for each button, so the sound and scene checks below cover this press
        // only.
        clearTrace();
        down(button.x, button.y);
        eng::Node* b = r->childByTag(button == kHome ? OVNewBrushScene::kTagHomeButton
                                                     : OVNewBrushScene::kTagGameButton);
        EXPECT_FLOAT_EQ(b->scale(), 1.1f);
        // The sound belongs to the press itself, so it is heard even though the button then does
        // nothing.
        EXPECT_EQ(effects(), std::vector<std::string>{"s-game.mp3"});
        move(button.x + 200, button.y + 200);
        up(button.x + 200, button.y + 200);
        EXPECT_FLOAT_EQ(b->scale(), 1.0f);
        frames(2);
        EXPECT_TRUE(events("scene").empty());
        EXPECT_EQ(shown(), r);
    }
}

// Seen by rewardGameCode, the overlay goes for codes 7, 5 and 0 (asked 1, 2, 4) and stays for 1, 6
// and 4 (asked 13, 5, 15), where just the button's size comes back.
TEST_F(RewardTest, BackToGameRemovesTheOverlayOnlyForTheLevelGames) {
    const struct {
        int asked;
        bool removed;
    } cases[] = {{1, true}, {2, true}, {4, true}, {13, false}, {5, false}, {15, false}};
    for (auto& c : cases) {
        OVNewBrushScene* r = reward(c.asked);
        wait(4.5);
        tap(kBackToGame.x, kBackToGame.y);
        frames(1);
        EXPECT_EQ(shown() != nullptr, !c.removed) << c.asked;
        EXPECT_TRUE(events("scene").size() == 1) << c.asked;  // only the first run
        // After a removal r may point to a destroyed overlay, so it is used only while shown()
        // still finds one.
        if (shown()) {
            EXPECT_FLOAT_EQ(r->childByTag(OVNewBrushScene::kTagGameButton)->scale(), 1.0f);
            r->removeFromParent();
        }
    }
}

TEST_F(RewardTest, HomeGoesToTheStorysMenuAndTheRewardLeavesNothingBehind) {
    reward(13);
    wait(4.5);
    int before = eng::objects::live<OVNewBrushScene>();
    tap(kHome.x, kHome.y);
    auto ev = events("scene");
    // The scene started by SetUp() and then the menu.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev.back().str("layer"), "ChooseStoryLayer");
    // Gives up the test's own hold on the old layer before the frames that finish the scene
    // change.
    game.reset();
    frames(2);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(eng::objects::live<OVNewBrushScene>(), before - 1);
    auto& cache = eng::SpriteFrameCache::shared();
    // Both atlases have to leave the shared cache together with the overlay.
    EXPECT_FALSE(cache.hasAtlas("newBrush.plist"));
    EXPECT_FALSE(cache.hasAtlas("brushScene.plist"));
}

// With no brush to show, awardedBrush stays 0 and nothing is stored, but the home button is there
// after 1.1 seconds instead of 4.3.
TEST_F(RewardTest, ANumberWithoutABrushStillLetsTheChildLeave) {
    OVNewBrushScene* r = reward(20);
    EXPECT_EQ(r->awardedBrush, 0);
    EXPECT_EQ(eng::Trace::shared().count("setting"), 0u);
    bool logged = false;
    for (auto& e : events("log")) logged |= e.str("text") == "brush reward: no brush 20 to award";
    EXPECT_TRUE(logged);
    wait(1.1);
    tap(kHome.x, kHome.y);
    EXPECT_EQ(events("scene").back().str("layer"), "ChooseStoryLayer");
    // Without a scene to sit on, no overlay is made at all.
    EXPECT_EQ(OVNewBrushScene::createWithScene(nullptr, 13), nullptr);
}
