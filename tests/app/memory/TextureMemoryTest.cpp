// A screen's pictures leave the GPU once the next screen has drawn its first
// frame, so going back and forth between screens keeps the same number of
// textures on the GPU as the first visit did.

#include "AppHarness.h"
#include "Classes/games/OVBubbleScene.h"
#include "Classes/stories/hjhw/One_hungryTiger.h"
#include "HeadlessScreen.h"

namespace {

using SceneFn = eng::Ref<eng::Scene> (*)();

class TextureMemory : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(screen_.open()) << "no headless EGL context (Mesa's surfaceless platform)";
    }
    void TearDown() override {
        screen_.close();
        AppTest::TearDown();
    }

    // Opens the screen and draws its first frames; returns the textures on the GPU.
    size_t visit(SceneFn scene) {
        eng::Director::shared().replaceScene(scene());
        for (int i = 0; i < 3; ++i) {
            frames(1);
            EXPECT_TRUE(screen_->drawFrame());
        }
        return screen_->renderer().residentTextures();
    }

    HeadlessScreen screen_;
};

TEST_F(TextureMemory, VisitsBackAndForthKeepTheTexturesOfTheFirstVisit) {
    run(eng::Scene::create());
    size_t game = visit(&OVBubbleScene::scene);
    size_t page = visit(&One_hungryTiger::scene);
    ASSERT_GT(game, 0u);
    ASSERT_GT(page, 0u);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(visit(&OVBubbleScene::scene), game);
        EXPECT_EQ(visit(&One_hungryTiger::scene), page);
    }
}

TEST_F(TextureMemory, AnEmptyScreenAfterAGameHoldsNoTextures) {
    run(eng::Scene::create());
    EXPECT_GT(visit(&OVBubbleScene::scene), 0u);
    EXPECT_EQ(visit(&eng::Scene::create), 0u);
}

}  // namespace
