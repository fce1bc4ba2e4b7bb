// A child let loose on the app: taps, drags and back presses at random places
// and times for a long stretch of simulated time, from the home menu through
// whatever screens they lead to. Nothing may crash, no asset may be missing,
// and once the app is left nothing of its screens may stay alive.
#include <random>
#include <set>

#include "AppHarness.h"
#include "engine/scene/Sprite.h"
#include "home/ChooseStoryLayer.h"
#include "shell/StoryApplication.h"

namespace {

class Monkey : public AppTest {
  protected:
    void play(uint32_t seed, double minutes) {
        std::mt19937 rng(seed);
        auto uniform = [&](float lo, float hi) {
            return std::uniform_real_distribution<float>(lo, hi)(rng);
        };
        double end = eng::Director::shared().time() + minutes * 60;
        while (eng::Director::shared().time() < end) {
            float x = uniform(0, 1024), y = uniform(0, 768);
            switch (rng() % 10) {
                case 0:
                    back();
                    break;
                case 1:
                case 2:
                    drag(x, y, uniform(0, 1024), uniform(0, 768), uniform(0.05f, 1.0f));
                    break;
                default:
                    tap(x, y);
                    break;
            }
            wait(uniform(0.05f, 2.5f));
            screens.insert(layerName());
        }
    }
    std::set<std::string> screens;
};

TEST_F(Monkey, PlaysEverywhereForLongWithoutFaultsAndLeavesNothingBehind) {
    StoryApplication app;  // the screens read the current story from it
    int spritesBefore = eng::objects::live<eng::Sprite>();
    run(ChooseStoryLayer::sceneWithSate(StateCarousel, true));
    for (uint32_t seed = 1; seed <= 12; ++seed) play(seed, 5);  // an hour of play
    // The taps reach well beyond the home menu.
    EXPECT_GE(screens.size(), 8u);
    EXPECT_GE(events("scene").size(), 10u);

    // Leave the app: every screen object goes with its scene.
    eng::Director::shared().replaceScene(eng::Scene::create());
    frames(2);
    EXPECT_EQ(eng::objects::live<eng::Sprite>(), spritesBefore);
    EXPECT_EQ(eng::objects::live<eng::Layer>(), 0);
}

}  // namespace
