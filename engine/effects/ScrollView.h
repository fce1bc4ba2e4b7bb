#pragma once
// A window onto a larger container: the view shows `viewSize` of its container
// (children are clipped to it) and dragging moves the container inside it. The
// content offset is the container's position in the view's space; it stays
// between minOffset() and maxOffset(), so the content never leaves a gap at its
// ends (while dragging, a bounce may pull it a little past and it settles back).
//
// The view takes part in single-touch dispatch while it runs. A touch that
// stays within clickSlop() of where it began is a click.
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Touch.h"

namespace eng {

class ScrollView;

enum class ScrollDirection { Horizontal, Vertical, Both };

// Told what the view does. Held by a plain pointer: clear it (setDelegate(nullptr))
// before the delegate goes away if the view may outlive it.
class ScrollViewDelegate {
  public:
    virtual ~ScrollViewDelegate() = default;
    virtual void onScrolled(ScrollView&) {}
    virtual void onZoomed(ScrollView&) {}
    // A touch that hardly moved; `point` in world coordinates.
    virtual void onClicked(ScrollView&, Vec2 /*point*/) {}
};

class ScrollView : public Node, public TouchTarget {
  public:
    // A null container gets an empty node of zero size.
    static Ref<ScrollView> create(Size viewSize, Ref<Node> container = {});
    ~ScrollView() override;
    bool init(Size viewSize, Ref<Node> container);

    Size viewSize() const { return view_; }
    void setViewSize(Size s);
    Node* container() const { return container_.get(); }
    // Replaces the container; the new one keeps its own position (clamped).
    void setContainer(Ref<Node> container);
    ScrollDirection direction() const { return direction_; }
    void setDirection(ScrollDirection d) { direction_ = d; }

    // The container's size times its scale.
    Size contentExtent() const;
    Vec2 contentOffset() const;
    Vec2 minOffset() const;
    Vec2 maxOffset() const;
    // Moves the container to `offset` (clamped to the limits), at once or over a
    // short animation.
    void setContentOffset(Vec2 offset, bool animated = false);
    void scrollTo(Vec2 offset, float seconds);
    static constexpr float kAnimationSeconds = 0.15f;

    float zoomScale() const;
    // Scales the container about the view's centre, within the zoom range.
    void setZoomScale(float scale);
    float minZoom() const { return minZoom_; }
    float maxZoom() const { return maxZoom_; }
    // A range wider than a point also lets two fingers pinch.
    void setZoomRange(float minScale, float maxScale);

    bool bounces() const { return bounces_; }
    void setBounces(bool on) { bounces_ = on; }
    ScrollViewDelegate* delegate() const { return delegate_; }
    void setDelegate(ScrollViewDelegate* d) { delegate_ = d; }

    // Touch registration (while running and enabled) at `priority`, swallowing
    // claimed touches if asked. Default: enabled, priority 0, not swallowing.
    void setTouchEnabled(bool on);
    bool touchEnabled() const { return touchEnabled_; }
    void setTouchMode(int priority, bool swallow);
    int touchPriority() const { return priority_; }
    bool touchSwallows() const { return swallow_; }
    float clickSlop() const { return clickSlop_; }
    void setClickSlop(float units) { clickSlop_ = units; }

    bool isDragging() const { return dragging_; }
    // Gliding after a release, settling back after a bounce, or animating an offset.
    bool isMoving() const { return isScheduled(kMotion); }

    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

    void onEnter() override;
    void onExit() override;
    void visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
               Color3 parentColor) override;

  private:
    static constexpr const char* kMotion = "scrollView.motion";
    struct Sample {
        double time;
        Vec2 offset;
    };
    void syncRegistration();
    bool hit(Vec2 world) const;
    Vec2 clamp(Vec2 offset) const;
    Vec2 mask(Vec2 delta) const;
    // Sets the container's position and tells the delegate.
    void place(Vec2 offset);
    void glide(Vec2 velocity);
    void settle();
    void finishTouch(const Touch& touch, bool cancelled);
    void pinch();
    void zoomAbout(float scale, Vec2 viewPoint);

    Size view_;
    Ref<Node> container_;
    ScrollDirection direction_ = ScrollDirection::Both;
    ScrollViewDelegate* delegate_ = nullptr;
    bool bounces_ = true;
    float minZoom_ = 1, maxZoom_ = 1;
    float clickSlop_ = 10;

    bool touchEnabled_ = true;
    int priority_ = 0;
    bool swallow_ = false;
    bool registered_ = false;

    // The touches in hand: the first drags, a second one pinches.
    int first_ = -1, second_ = -1;
    Vec2 firstAt_, secondAt_;  // their latest positions (view space)
    float pinchDistance_ = 0, pinchZoom_ = 1;
    bool dragging_ = false;
    std::vector<Sample> samples_;

    // The motion under way (kMotion): a glide at `velocity_`, or an animation.
    Vec2 velocity_;
    Vec2 animFrom_, animTo_;
    double animElapsed_ = 0, animSeconds_ = 0;
};

}  // namespace eng
