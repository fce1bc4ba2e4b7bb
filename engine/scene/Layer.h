#pragma once
// A full-canvas node that can receive touches (as a single-touch target) and the
// back key. Registration follows the layer's life in the running scene.
#include "engine/scene/Node.h"
#include "engine/scene/Touch.h"

namespace eng {

class Layer : public Node, public TouchTarget {
  public:
    ~Layer() override;
    bool init();
    static Ref<Layer> create() { return eng::create<Layer>(); }

    // Touch on/off; while on and running, the layer is registered with the
    // dispatcher at `priority` (lower first), swallowing claimed touches if asked.
    void setTouchEnabled(bool on);
    bool touchEnabled() const { return touchEnabled_; }
    void setTouchMode(int priority, bool swallow);
    int touchPriority() const { return touchPriority_; }
    bool touchSwallows() const { return touchSwallow_; }

    void setBackKeyEnabled(bool on);
    bool backKeyEnabled() const { return backKeyEnabled_; }
    virtual void onBackKey() {}

    bool onTouchBegan(const Touch&) override { return false; }

    void onEnter() override;
    void onExit() override;

  private:
    void syncRegistration();
    bool touchEnabled_ = false;
    int touchPriority_ = 0;
    bool touchSwallow_ = false;
    bool backKeyEnabled_ = false;
    bool registered_ = false;
    bool backRegistered_ = false;
};

}  // namespace eng
