// The back key while a game's brush reward is shown: it does what the reward's
// home button does (the story's menu, running), for every game, and the brush
// stays won. Once a level game's reward has gone, back is the game's again.
#include "AppHarness.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/core/Director.h"
#include "games/OVBeeKissScene.h"
#include "games/OVBigFishEatScene.h"
#include "games/OVBubbleScene.h"
#include "games/OVCardScene.h"
#include "games/OVFishCardScene.h"
#include "games/OVGame4CloudScene.h"
#include "games/OVLadyBugScene.h"
#include "games/OVMainBaseScene.h"
#include "games/OVMonsterScene.h"
#include "home/ChooseStoryLayer.h"

namespace {

struct Game {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    int brush;  // what the game asks for; a first win awards it
};

const Game kGames[] = {
    {"OVBigFishEatScene", OVBigFishEatScene::scene, 8},
    {"OVBeeKissScene", OVBeeKissScene::scene, 6},
    {"OVMonsterScene", OVMonsterScene::scene, 13},
    {"OVLadyBugScene", OVLadyBugScene::scene, 11},
    {"OVCardScene", OVCardScene::scene, 16},
    {"OVBubbleScene", OVBubbleScene::scene, 5},
    {"OVFishCardScene", OVFishCardScene::scene, 19},
    {"OVGame4CloudScene", OVGame4CloudScene::scene, 15},
};

class RewardBackKey : public AppTest, public ::testing::WithParamInterface<Game> {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        run(GetParam().scene());
        wait(0.5);
        ASSERT_EQ(layerName(), GetParam().name);
    }
    OVNewBrushScene* reward() const {
        return scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    }
    void win() {
        layerAs<OVMainBaseScene>()->CollectionTime(GetParam().brush, 0);
        wait(0.1);
        ASSERT_NE(reward(), nullptr);
    }
    std::string lastScene() const {
        auto scenes = events("scene");
        return scenes.empty() ? "" : scenes.back().str("layer");
    }
};

}  // namespace

TEST_P(RewardBackKey, LeavesForTheStorysMenuAtAnyMomentOfTheReward) {
    for (double into : {0.5, 4.5}) {  // while the brush swings, and once the buttons stand
        SCOPED_TRACE(into);
        if (layerName() != GetParam().name) {
            run(GetParam().scene());
            wait(0.5);
        }
        win();
        wait(into);
        clearTrace();
        back();
        wait(0.1);
        EXPECT_EQ(lastScene(), "ChooseStoryLayer");
        EXPECT_EQ(layerName(), "ChooseStoryLayer");
        EXPECT_FALSE(eng::Director::shared().paused());
        EXPECT_EQ(ChooseStoryLayer::menuState, StateSecondMenu);
        for (auto& e : events("log")) EXPECT_NE(e.str("text"), "backSecondMenu");  // no dialog
        EXPECT_TRUE(BrushStore::isUnlocked(GetParam().brush));
        wait(1.0);
        eng::Director::shared().replaceScene(GetParam().scene());
        wait(0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryGame, RewardBackKey, ::testing::ValuesIn(kGames),
                         [](const auto& info) { return std::string(info.param.name); });

class LevelGameReward : public AppTest {};

TEST_F(LevelGameReward, BackIsTheGamesAgainOnceTheRewardHasGone) {
    run(OVLadyBugScene::scene());
    wait(0.5);
    auto* game = layerAs<OVMainBaseScene>();
    game->CollectionTime(11, 0);
    wait(4.6);
    tap(606, 384);  // back to the game: the overlay goes
    wait(0.1);
    ASSERT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    back();  // the pause dialog, as in any game
    wait(1.0);
    EXPECT_TRUE(game->isPaused);
    EXPECT_TRUE(eng::Director::shared().paused());
    EXPECT_EQ(layerName(), "OVLadyBugScene");
}
