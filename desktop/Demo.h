#pragma once
// A small scene that exercises the engine (storybook --demo): pictures from the
// asset pack (or drawn here when the pack is missing), a label, an image-button
// menu, running actions, grid effects and a particle system.
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace eng {
class Label;
class Sprite;
}  // namespace eng

namespace eng::desktop {

class DemoLayer : public Layer {
  public:
    // Tags, for scripts and tests.
    enum Tag {
        kBackground = 1,
        kSpinner = 10,
        kWalker = 11,
        kFollower = 12,
        kTitle = 20,
        kCounter = 21,
        kMenu = 30,
        kButton = 31,
        kSticker = 40,  // + 0..2, atlas frames when the pack has them
        kGlitter = 50,
    };

    bool init();
    int presses() const { return presses_; }

    bool onTouchBegan(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onBackKey() override;

  private:
    void pressed();
    Label* counter_ = nullptr;
    Sprite* follower_ = nullptr;
    int presses_ = 0;
};

Ref<Scene> demoScene();

}  // namespace eng::desktop
