#pragma once
// The page-turn change of scenes. Forward, the outgoing scene is the page: it
// curls away from its bottom-right corner and uncovers the incoming scene.
// Backwards, the incoming scene is the page: it curls in over the outgoing one
// until it lies flat. The page is a picture of its scene taken each frame;
// without a graphics device the page is shown cut off at the fold instead.
#include <memory>

#include "engine/effects/PageCurl.h"
#include "engine/effects/Snapshot.h"
#include "engine/scene/TransitionScene.h"

namespace eng {

class PageTurnTransition : public TransitionScene {
  public:
    static Ref<PageTurnTransition> create(float duration, Ref<Scene> scene, bool backwards = false);
    bool init(float duration, Ref<Scene> scene, bool backwards);

    std::string transitionName() const override { return "pageTurn"; }
    bool backwards() const override { return backwards_; }

    // How far the page is turned at transition progress t (0 flat, 1 gone).
    float bendAt(float t) const { return backwards_ ? 1 - t : t; }

  protected:
    void drawTransition(Drawer& drawer, const Affine& world, float t) override;

  private:
    bool backwards_ = false;
    Snapshot page_;
    std::unique_ptr<PageCurl> curl_;
};

}  // namespace eng
