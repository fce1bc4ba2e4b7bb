#pragma once
// Single-touch dispatch. Targets are asked in priority order (lower number
// first; equal priorities in the order they registered). The first target to
// claim a touch keeps getting its moves and end; a swallowing claim hides the
// touch from the targets after it, a non-swallowing one lets them claim too.
#include <vector>

#include "engine/base/Object.h"
#include "engine/scene/Touch.h"

namespace eng {

class TouchDispatcher {
  public:
    // `keepAlive` (usually the target's node) is held while a touch is being delivered.
    void add(TouchTarget* target, int priority, bool swallow, Object* keepAlive = nullptr);
    void remove(TouchTarget* target);
    // Removes the target and tells it that the touches it claimed were taken
    // away (onTouchCancelled), so it doesn't wait for an end that never comes.
    void withdraw(TouchTarget* target);
    bool contains(TouchTarget* target) const;
    // Off while a transition runs: every touch event is dropped, and touches
    // in progress are forgotten when it comes back on.
    void setEnabled(bool on) {
        if (on && !enabled_) active_.clear();
        enabled_ = on;
    }
    bool enabled() const { return enabled_; }

    void began(int id, Vec2 designPoint);
    void moved(int id, Vec2 designPoint);
    void ended(int id, Vec2 designPoint);
    void cancelled(int id, Vec2 designPoint);
    // Cancels every touch in progress (e.g. before a scene change).
    void cancelAll();

  private:
    struct Entry {
        TouchTarget* target;
        Object* keepAlive;
        int priority;
        bool swallow;
        unsigned order;
    };
    struct Active {
        Touch touch;
        std::vector<TouchTarget*> claimants;
    };
    void finish(int id, Vec2 p, bool cancel);
    // A handle on the target's keep-alive object for the length of one call.
    Ref<Object> holdOf(TouchTarget* target) const;
    Active* find(int id);
    std::vector<Entry> entries_;
    std::vector<Active> active_;
    unsigned nextOrder_ = 0;
    bool enabled_ = true;
};

}  // namespace eng
