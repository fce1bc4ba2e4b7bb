/*
 * Turns touches into movement of the container: drags, pinches, clicks and glides. onTouchBegan()
 * takes hold of a finger, onTouchMoved() drags or pinches, and finishTouch() chooses between a
 * click, a settle and a glide. Glides and animated scrolls share the single kMotion schedule, so a
 * new animation or a finger taking hold ends what was running. The limits are worked out from the
 * container's bounding box at each use, so a change of scale counts at once. syncRegistration()
 * keeps the touch dispatcher in step with whether the view is running and enabled.
 */
#include "engine/effects/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace eng {

namespace {
constexpr double kVelocityWindow = 0.1;  // seconds of drag that set the glide's speed
constexpr float kGlideMinSpeed = 60;     // units a second; slower releases just stop
// In units a second. The decay alone never reaches zero, so the glide is cut off here.
constexpr float kGlideStopSpeed = 10;
constexpr double kGlideTau = 0.35;  // seconds for the glide to lose 63% of its speed
constexpr float kSettleSeconds = 0.25f;
constexpr float kMaxOverscroll = 0.2f;  // of the view's size, while bouncing

// One axis of a drag by `d` from `at` with the limits lo..hi: past an end the
// content follows the finger at half speed, up to `limit` beyond it.
float resist(float at, float d, float lo, float hi, float limit) {
    // With limits -100..0 and room in `limit`, a drag of 15 from -5 overshoots by 10 and lands at
    // 5. From 10, a further 6 gives 13, while -4 gives 6, at full speed.
    float n = at + d;
    if (n >= lo && n <= hi) return n;
    float edge = std::clamp(n, lo, hi);
    float wasOver = at - std::clamp(at, lo, hi);
    float over;
    if (wasOver == 0)
        over = (n - edge) * 0.5f;
    else if ((d > 0) == (wasOver > 0))
        over = wasOver + d * 0.5f;  // further out
    else
        over = n - edge;  // back towards the content
    return edge + std::clamp(over, -limit, limit);
}
}  // namespace

Ref<ScrollView> ScrollView::create(Size viewSize, Ref<Node> container) {
    return eng::create<ScrollView>(viewSize, std::move(container));
}

ScrollView::~ScrollView() {
    // The dispatcher was handed a plain pointer, which must not outlive the view.
    if (registered_) Director::shared().touches().remove(this);
}

bool ScrollView::init(Size viewSize, Ref<Node> container) {
    // The view size comes first: it may be corrected to 0x0, and both the content size and the
    // clamping in setContainer() read view_.
    setViewSize(viewSize);
    setContentSize(view_);
    setContainer(container ? std::move(container) : Node::create());
    // Still null if the container was refused for having a parent, so init reports failure.
    return container_ != nullptr;
}

void ScrollView::setViewSize(Size s) {
    // Written as negated comparisons so that NaN is caught along with negative sizes.
    if (!(s.width >= 0) || !(s.height >= 0)) {
        log("scrollView: view size %gx%g is not a size; using 0x0", s.width, s.height);
        s = {};
    }
    view_ = s;
}

void ScrollView::setContainer(Ref<Node> container) {
    if (!container || container == container_) return;
    if (container->parent()) {
        log("scrollView: the new container already has a parent; kept the old one");
        return;
    }
    // A motion under way was aimed within the old container's limits.
    unschedule(kMotion);
    if (container_) remove(container_.get());
    container_ = std::move(container);
    add(container_);
    Vec2 at = contentOffset();
    Vec2 inside = clamp(at);
    if (!(inside == at)) place(inside);
}

// ---- offsets

Size ScrollView::contentExtent() const {
    return container_->boundingBox().size;
}

Vec2 ScrollView::contentOffset() const {
    return container_->boundingBox().origin;
}

// In a view 300 high, content 500 high ranges over y -200..0, while content 200 high has both
// limits at 100, which pins it to the top.
Vec2 ScrollView::minOffset() const {
    Size c = contentExtent();
    // Content narrower than the view sits at the left, shorter content at the top.
    return {std::min(0.0f, view_.width - c.width), view_.height - c.height};
}

Vec2 ScrollView::maxOffset() const {
    Size c = contentExtent();
    return {0, std::max(0.0f, view_.height - c.height)};
}

// std::clamp needs lo <= hi, which minOffset() and maxOffset() keep on both axes for content of
// any size.
Vec2 ScrollView::clamp(Vec2 o) const {
    Vec2 lo = minOffset(), hi = maxOffset();
    return {std::clamp(o.x, lo.x, hi.x), std::clamp(o.y, lo.y, hi.y)};
}

Vec2 ScrollView::mask(Vec2 d) const {
    if (direction_ == ScrollDirection::Horizontal) d.y = 0;
    if (direction_ == ScrollDirection::Vertical) d.x = 0;
    return d;
}

void ScrollView::place(Vec2 offset) {
    // position() need not be the corner of the bounding box, so the container is shifted by the
    // difference. Nothing is clamped here, since a bounce has to go past the limits.
    container_->setPosition(container_->position() + (offset - contentOffset()));
    if (delegate_) delegate_->onScrolled(*this);
}

void ScrollView::setContentOffset(Vec2 offset, bool animated) {
    if (animated) return scrollTo(offset, kAnimationSeconds);
    unschedule(kMotion);
    place(clamp(offset));
}

void ScrollView::scrollTo(Vec2 offset, float seconds) {
    unschedule(kMotion);
    Vec2 target = clamp(offset);
    // Zero, negative and NaN durations jump straight to the target, so animSeconds_ is never a
    // zero divisor.
    if (!(seconds > 0)) return place(target);
    animFrom_ = contentOffset();
    animTo_ = target;
    animElapsed_ = 0;
    animSeconds_ = seconds;
    schedule(kMotion, [this](float dt) {
        animElapsed_ += dt;
        double p = std::min(1.0, animElapsed_ / animSeconds_);
        // Half way through the time, p = 0.5 gives e = 0.75.
        float e = float(1 - (1 - p) * (1 - p));  // ease out
        if (p >= 1 - 1e-6) {
            // Unscheduling before place() lets onScrolled() start a new motion that isn't
            // cancelled here. Placing animTo_ itself leaves no rounding error at the end.
            unschedule(kMotion);
            place(animTo_);
        } else {
            place(animFrom_ + (animTo_ - animFrom_) * e);
        }
    });
}

void ScrollView::glide(Vec2 velocity) {
    velocity_ = velocity;
    schedule(kMotion, [this](float dt) {
        Vec2 wanted = contentOffset() + velocity_ * dt;
        Vec2 inside = clamp(wanted);
        // The loss depends on elapsed time, not on the number of frames: 600 units a second falls
        // to about 221 after 0.35 s.
        velocity_ = velocity_ * float(std::exp(-dt / kGlideTau));
        if (!(inside == wanted) || velocity_.length() < kGlideStopSpeed) unschedule(kMotion);
        place(inside);  // a glide stops at the ends
    });
}

void ScrollView::settle() {
    Vec2 at = contentOffset(), inside = clamp(at);
    if (!(inside == at)) scrollTo(inside, kSettleSeconds);
}

// ---- zoom

float ScrollView::zoomScale() const {
    return container_->scaleX();
}

void ScrollView::setZoomRange(float lo, float hi) {
    if (!(lo > 0) || !(hi >= lo)) {
        log("scrollView: zoom range %g..%g ignored", lo, hi);
        return;
    }
    // Stored before rescaling, because zoomAbout() clamps to this range.
    minZoom_ = lo, maxZoom_ = hi;
    float now = zoomScale();
    if (now < lo || now > hi) setZoomScale(std::clamp(now, lo, hi));
}

void ScrollView::setZoomScale(float scale) {
    zoomAbout(scale, {view_.width / 2, view_.height / 2});
}

void ScrollView::zoomAbout(float scale, Vec2 viewPoint) {
    // std::clamp would let NaN through into the container's transform.
    if (!std::isfinite(scale)) return;
    float s = std::clamp(scale, minZoom_, maxZoom_);
    if (s == zoomScale()) return;
    // Keep the content under `viewPoint` where it is.
    Vec2 local = container_->toParentTransform().inverted().apply(viewPoint);
    container_->setScale(s);
    // With the container's origin at x = 0, going from scale 1 to 2 about x = 100 takes the same
    // local point to 200, so the container moves back by 100.
    Vec2 moved = container_->toParentTransform().apply(local);
    container_->setPosition(container_->position() + (viewPoint - moved));
    // The limits depend on the new scale, so they are checked last and win over holding the point
    // still. The position is set without place() so that the delegate hears onZoomed() first, then
    // a single onScrolled().
    Vec2 at = contentOffset(), inside = clamp(at);
    if (!(inside == at)) container_->setPosition(container_->position() + (inside - at));
    if (delegate_) {
        delegate_->onZoomed(*this);
        delegate_->onScrolled(*this);
    }
}

void ScrollView::pinch() {
    float d = firstAt_.distance(secondAt_);
    // Scaled from the values at the pinch's start, so errors don't add up: fingers going from 100
    // to 150 apart at zoom 1 ask for 1.5. Fingers that began at the same point never zoom, as
    // there is nothing to divide by.
    if (pinchDistance_ > 0 && d > 0)
        zoomAbout(pinchZoom_ * d / pinchDistance_, (firstAt_ + secondAt_) / 2);
}

// ---- touches

void ScrollView::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    syncRegistration();
}

void ScrollView::setTouchMode(int priority, bool swallow) {
    if (priority == priority_ && swallow == swallow_) return;
    priority_ = priority;
    swallow_ = swallow;
    if (registered_) {
        // Priority and swallowing are handed over on registering, so a change needs a new
        // registration.
        Director::shared().touches().remove(this);
        registered_ = false;
    }
    syncRegistration();
}

void ScrollView::syncRegistration() {
    bool want = touchEnabled_ && isRunning();
    auto& touches = Director::shared().touches();
    if (want && !registered_) touches.add(this, priority_, swallow_, this);
    if (!want && registered_) touches.remove(this);
    registered_ = want;
    // Once unregistered, the view can't count on hearing these touches end, so it forgets them.
    if (!want) first_ = second_ = -1, dragging_ = false;
}

bool ScrollView::hit(Vec2 world) const {
    for (const Node* n = this; n; n = n->parent())
        if (!n->visible()) return false;
    return toWorldTransform().applyToRect({0, 0, view_.width, view_.height}).contains(world);
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (!touchEnabled_ || !isRunning() || !hit(touch.location)) return false;
    Vec2 p = toNode(touch.location);
    // Without a zoom range a second finger takes over the drag below. While two are held, a third
    // is refused.
    if (first_ >= 0 && second_ < 0 && touch.id != first_ && maxZoom_ > minZoom_) {
        second_ = touch.id;
        secondAt_ = p;
        pinchDistance_ = firstAt_.distance(secondAt_);
        pinchZoom_ = zoomScale();
        dragging_ = true;  // two fingers are never a click
        return true;
    }
    if (second_ < 0) {
        // A new finger takes over: the dispatcher may have forgotten an old one
        // (touches are dropped while a transition runs) without telling us.
        first_ = touch.id;
        firstAt_ = p;
        dragging_ = false;
        // This may catch the content part way through settling, still past its limits;
        // finishTouch() then sends it back even if the finger never drags.
        unschedule(kMotion);
        samples_.assign(1, {Director::shared().time(), contentOffset()});
        return true;
    }
    return false;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    Vec2 p = toNode(touch.location);
    if (touch.id == second_) {
        secondAt_ = p;
        return pinch();
    }
    if (touch.id != first_) return;
    Vec2 previous = firstAt_;
    firstAt_ = p;
    if (second_ >= 0) return pinch();
    if (!dragging_) {
        // firstAt_ has already moved on, so travel within the slop is dropped and the content
        // doesn't jump. With a slop of 10 and three moves of 4, only the third moves the content,
        // by 4.
        if (toNode(touch.start).distance(p) < clickSlop_) return;
        dragging_ = true;
    }
    Vec2 d = mask(p - previous);
    Vec2 at = contentOffset(), wanted = at + d;
    Vec2 inside = clamp(wanted);
    if (bounces_) {
        Vec2 lo = minOffset(), hi = maxOffset();
        wanted = {resist(at.x, d.x, lo.x, hi.x, view_.width * kMaxOverscroll),
                  resist(at.y, d.y, lo.y, hi.y, view_.height * kMaxOverscroll)};
    } else {
        wanted = inside;
    }
    place(wanted);
    double now = Director::shared().time();
    samples_.push_back({now, wanted});
    std::erase_if(samples_, [now](const Sample& s) { return s.time < now - 2 * kVelocityWindow; });
}

void ScrollView::finishTouch(const Touch& touch, bool cancelled) {
    // The first finger goes on dragging without a jump, since firstAt_ was kept up to date during
    // the pinch.
    if (touch.id == second_) {
        second_ = -1;
        pinchDistance_ = 0;
        return;
    }
    if (touch.id != first_) return;
    // Lifting the first finger ends a pinch as well. State is cleared before the delegate is
    // called, so onClicked() sees isDragging() false.
    first_ = second_ = -1;
    bool dragged = dragging_;
    dragging_ = false;
    if (!dragged) {
        if (!cancelled && delegate_) delegate_->onClicked(*this, touch.location);
        return settle();
    }
    Vec2 at = contentOffset();
    if (!(clamp(at) == at)) return settle();
    // Samples are in time order, so the first one inside the window is the oldest. Moving 40 units
    // over 0.08 s gives 500 units a second. A finger held still for longer than the window leaves
    // no sample in it, and no glide follows.
    double now = Director::shared().time();
    const Sample* from = nullptr;
    for (const Sample& s : samples_)
        if (s.time >= now - kVelocityWindow) {
            from = &s;
            break;
        }
    if (!from || samples_.empty()) return;
    const Sample& to = samples_.back();
    double span = to.time - from->time;
    if (span <= 0) return;
    Vec2 v = (to.offset - from->offset) / float(span);
    if (!cancelled && v.length() >= kGlideMinSpeed) glide(mask(v));
}

void ScrollView::onTouchEnded(const Touch& touch) {
    finishTouch(touch, false);
}

void ScrollView::onTouchCancelled(const Touch& touch) {
    finishTouch(touch, true);
}

// ---- lifecycle and drawing

void ScrollView::onEnter() {
    // The base class goes first, here and in onExit(), because syncRegistration() reads
    // isRunning().
    Node::onEnter();
    syncRegistration();
}

void ScrollView::onExit() {
    Node::onExit();
    syncRegistration();
}

void ScrollView::visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                       Color3 parentColor) {
    if (!visible()) return;
    // Worked out once, so that the push and the pop stay paired.
    bool clip = view_.width > 0 && view_.height > 0;
    if (clip)
        drawer.pushClip(
            (parentWorld * toParentTransform()).applyToRect({0, 0, view_.width, view_.height}));
    Node::visit(drawer, parentWorld, parentOpacity, parentColor);
    if (clip) drawer.popClip();
}

}  // namespace eng
