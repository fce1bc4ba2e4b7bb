#pragma once
#include "engine/base/Geometry.h"

namespace eng {

// One finger (or the mouse). Locations are in design space.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previous;
    Vec2 start;
};

// Something that takes part in single-touch dispatch (a layer, a tile, a menu).
class TouchTarget {
  public:
    virtual ~TouchTarget() = default;
    // Answer true to claim the touch: its moves and its end then come here.
    virtual bool onTouchBegan(const Touch& touch) = 0;
    virtual void onTouchMoved(const Touch&) {}
    virtual void onTouchEnded(const Touch&) {}
    virtual void onTouchCancelled(const Touch& t) { onTouchEnded(t); }
};

}  // namespace eng
