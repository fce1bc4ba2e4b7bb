#pragma once
// The scene graph's node. Positions are in the parent's space (design units,
// origin bottom-left); the anchor point (0..1 of the content size) is where the
// node is placed and what it rotates and scales around. Rotation is in degrees,
// clockwise positive.
//
// Opacity and colour are each node's own: children do not inherit them unless
// the parent turns on setCascadeOpacity/setCascadeColor.
//
// Actions and timers only advance while the node is running (part of the
// running scene) and the director is not paused.
#include <math.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"
#include "engine/scene/Drawer.h"

namespace eng {

class Action;
class ActionProgram;
class Scene;
class Node;

// Takes over how a node and its subtree are drawn (grid distortions draw the
// subtree offscreen and show it as a mesh). Calling node.visit() from inside
// visitNode draws the node plainly.
class VisitHook {
  public:
    virtual ~VisitHook() = default;
    virtual void visitNode(Node& node, Drawer& drawer, const Affine& parentWorld,
                           uint8_t parentOpacity, Color3 parentColor) = 0;
};

class alignas(64) Node : public Object {
  public:
    static constexpr int kNoTag = -1;
    static constexpr int kForever = std::numeric_limits<int>::max();

    Node();
    ~Node() override;
    bool init() { return true; }
    static Ref<Node> create() { return eng::create<Node>(); }

    // What dumps and traces call the node: its class name without namespace
    // ("Sprite", "ChooseStoryLayer").
    virtual std::string typeName() const;

    // ---- geometry
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) {
        position_ = p;
        markTransformDirty();
    }
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a);
    Size contentSize() const { return size_; }
    void setContentSize(Size s);
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scale() const { return scaleX_; }  // meaningful when both are equal
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, scaleY_); }
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float rotation() const { return rotation_; }
    void setRotation(float degrees) {
        rotation_ = degrees;
        markTransformDirty();
    }

    // ---- look
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    uint8_t opacity() const { return tint_.a; }
    virtual void setOpacity(uint8_t o) { tint_.a = o; }
    Color3 color() const { return {tint_.r, tint_.g, tint_.b}; }
    virtual void setColor(Color3 c) { tint_.r = c.r, tint_.g = c.g, tint_.b = c.b; }
    bool cascadeOpacity() const { return cascadeOpacity_; }
    void setCascadeOpacity(bool on) { cascadeOpacity_ = on; }
    bool cascadeColor() const { return cascadeColor_; }
    void setCascadeColor(bool on) { cascadeColor_ = on; }

    // ---- tree
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    int zOrder() const { return z_; }
    void setZOrder(int z);  // re-sorts within the parent; ties keep arrival order
    Node* parent() const { return parent_; }
    // Children in drawing order (z ascending, ties in the order they arrived).
    const std::vector<Ref<Node>>& children() const;
    void add(Ref<Node> child, int z = 0, int tag = kNoTag);
    // First child (in drawing order) with the tag, or null.
    Node* childByTag(int tag) const;
    template <class T>
    T* childByTag(int t) const {
        return dynamic_cast<T*>(childByTag(t));
    }
    // Removal with cleanup stops the node's (and its descendants') actions and timers.
    void remove(Node* child, bool cleanup = true);
    void removeByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    // Stops actions and timers of this node and all descendants.
    void cleanup();

    // ---- spaces
    // This node's space → parent's space.
    Affine toParentTransform() const {
        if (transformDirty_) refreshTransform();
        return toParent_;
    }
    // The same in place, worked out inline: most of a sprite's drawing.
    [[gnu::always_inline]] const Affine& parentTransform() const {
        if (transformDirty_) workOutTransform();
        return toParent_;
    }
    // This node's space → world (design) space.
    Affine toWorldTransform() const;
    Vec2 toWorld(Vec2 nodePoint) const { return toWorldTransform().apply(nodePoint); }
    Vec2 toNode(Vec2 worldPoint) const { return toWorldTransform().inverted().apply(worldPoint); }
    // The content rectangle in the parent's space (independent of visibility).
    Rect boundingBox() const;
    // The content rectangle in world space.
    Rect worldBoundingBox() const;

    // ---- actions (see action/)
    // Starts `action` on this node; returns it so the caller may keep a handle.
    Ref<Action> run(Ref<Action> action);
    void stopAction(const Ref<Action>& action);
    void stopActionsByTag(int tag);
    void stopAllActions();
    Action* actionByTag(int tag) const;
    size_t actionCount() const;

    // ---- timers
    // Calls `fn(dt)` every `interval` seconds (0 = every frame), `times` times in
    // all (kForever = until unscheduled), the first call after `delay` seconds
    // (or after one interval when delay is 0). Scheduling an existing key
    // replaces its interval and keeps its elapsed time at zero.
    void schedule(const std::string& key, std::function<void(float)> fn, float interval = 0,
                  int times = kForever, float delay = 0);
    // One call after `delay` seconds.
    void scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay);
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;
    size_t timerCount() const;

    // ---- lifecycle
    bool isRunning() const { return running_; }
    virtual void onEnter();          // joined the running scene
    virtual void onEnterFinished();  // any transition into it has finished
    virtual void onExitStarted();    // a transition away from it has begun
    virtual void onExit();           // left the running scene

    // ---- drawing
    // Draws this node and its children: negative z below the node, the rest above.
    virtual void visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                       Color3 parentColor);
    // Not owned; the hook clears itself before it goes away.
    void setVisitHook(VisitHook* hook) {
        visitHook_ = hook;
        alone_ = children_.empty() && !visitHook_;
    }
    VisitHook* visitHook() const { return visitHook_; }
    // Draws the node itself; `world` maps its content space to world space.
    virtual void draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color);

    // Extra properties for the scene dump (picture file, frame name, ...).
    virtual void describe(std::vector<std::pair<std::string, std::string>>& out) const;

    // Internal, called by the director once a step for nodes with actions or
    // timers. Work started during step `serial` waits for the next step.
    void tickActions(float dt, unsigned serial);
    void tickTimers(float dt, unsigned serial);
    // The director stepped the program it holds for this node's only action to its end.
    void finishHeldProgram();
    // A hint that `node` (may be null) is about to be ticked or drawn: its
    // first `bytes` (past its end is harmless).
    static void prefetch(const Node* node, size_t bytes = sizeof(Node)) {
        if (node) prefetchBytes(node, bytes);
    }
    // The same for the memory its actions lie in; the node itself should be at hand.
    void prefetchActions() const {
        if (!actionsFootprint_) return;
        prefetchBytes(actions_.data(), 1);
        prefetchBytes(actionsFootprint_, actionsFootprintBytes_);
    }
    // Each cache line from `from` on, for `bytes`. Counted as a number, not a
    // pointer: GCC 12 drops a prefetch whose pointer it has seen checked for
    // null and then moved along.
    static void prefetchBytes(const void* from, size_t bytes) {
        const auto at = reinterpret_cast<uintptr_t>(from);
        for (size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(at + line));
    }
    // What a step of actions reads of the node, and drawing.
    static constexpr size_t kTickBytes = 64;
    static constexpr size_t kDrawBytes = 128;

  protected:
    void sortChildren() const;
    void markTransformDirty() { transformDirty_ = true; }
    // What a visit draws this node with, under its parent's opacity and colour.
    // (Under a parent that passes on nothing, most do, they are the node's own.)
    uint8_t ownOpacity(uint8_t parentOpacity) const {
        if (parentOpacity == 255) return tint_.a;
        return static_cast<uint8_t>(tint_.a * parentOpacity / 255);
    }
    Color3 ownColor(Color3 parentColor) const {
        if (parentColor == Color3::white()) return {tint_.r, tint_.g, tint_.b};
        return {static_cast<uint8_t>(tint_.r * parentColor.r / 255),
                static_cast<uint8_t>(tint_.g * parentColor.g / 255),
                static_cast<uint8_t>(tint_.b * parentColor.b / 255)};
    }
    bool opaque() const { return tint_.a == 255; }
    // Colour and opacity as one corner carries them, read at once.
    Color4 ownTint() const { return tint_; }
    // No children and no hook: a visit only draws the node itself.
    bool drawsAlone() const { return alone_; }

  private:
    struct ActionSlot {
        Ref<Action> action;
        unsigned born;
        bool dead;
        bool judged = false;  // whether it could be stepped as a program has been decided
        bool held = false;    // stepped as one by the director, which holds its state
        ActionProgram* program = nullptr;  // its state while the node steps it as one
    };
    struct Timer {
        std::string key;
        std::function<void(float)> fn;
        float interval = 0;
        int remaining = kForever;
        double elapsed = 0;
        double nextAt = 0;
        unsigned born = 0;
        bool dead = false;
    };
    void refreshTransform() const;
    [[gnu::always_inline]] inline void workOutTransform() const;
    void tickAllActions(float dt, unsigned serial);
    void finishProgram(ActionSlot& slot);
    void updateTicking();
    // The slot's objects hold its state again (before anyone looks at them).
    void settle(ActionSlot& slot, bool forGood);
    // A program the director holds comes back to the node (before its actions change).
    void unhold();
    void compactActions();
    void compactTimers();
    void insertChild(Ref<Node> child);
    void detachChild(size_t index, bool cleanup);

    // Laid out by use: past the object's own fields, the first cache line
    // holds what a step of actions reads and writes, and with the second
    // what drawing reads (the node is aligned to them); the rest is seldom touched.
    bool visible_ : 1 = true;
    mutable bool transformDirty_ : 1 = true;
    bool running_ : 1 = false;
    bool cascadeOpacity_ : 1 = false;
    bool cascadeColor_ : 1 = false;
    bool inVisitHook_ : 1 = false;
    bool alone_ : 1 = true;  // no children and no hook

  protected:
    bool sprite_ : 1 = false;  // a Sprite (whose visit none may override)

  private:
    Color4 tint_;  // the colour and the opacity, laid out as a corner takes them

  protected:
    // A node that shows one textured quad (a sprite) keeps it here, beside
    // its transform: how it blends, whether it is worked out, the picture,
    // the quad in content space (x0, y0, x1, y1) and the texture coordinates
    // of its bottom-left and top-right corners (u, v, u, v); the other two
    // corners take one coordinate from each, the u of the top-right one for
    // the bottom-right corner unless the picture is turned (quadTurned_).
    BlendMode quadBlend_;
    mutable bool quadTurned_ = false;
    mutable bool quadKnown_ = false;

  private:
    Vec2 position_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;

  protected:
    const Texture* quadPicture_ = nullptr;

  private:
    Vec2 anchorAt_;  // anchor_ in points: anchor_ times size_
    mutable Affine toParent_;

  protected:
    mutable float quadRect_[4] = {};
    mutable float quadUv_[4] = {};

  private:
    int tickingActions_ = 0;  // > 0 while actions_ is being stepped
    bool deadActions_ = false;  // some slot of actions_ is dead
    std::vector<ActionSlot> actions_;
    const char* actionsFootprint_ = nullptr;  // where the first action lies (Action::footprint)
    uint32_t actionsFootprintBytes_ = 0;
    Vec2 anchor_;
    Size size_;
    mutable std::vector<Ref<Node>> children_;
    VisitHook* visitHook_ = nullptr;

    Node* parent_ = nullptr;
    int tag_ = kNoTag;
    int z_ = 0;
    unsigned arrival_ = 0;
    unsigned nextArrival_ = 0;
    mutable bool childrenDirty_ = false;
    int tickingTimers_ = 0;
    std::vector<Timer> timers_;

  public:
    int tickSlot = -1;  // index in the director's list of ticking nodes (Director's own)
};

inline void Node::workOutTransform() const {
    // translation * rotation * scaling * translation(-anchor), multiplied out.
    float a = 1, b = 0, c = 0, d = 1;
    if (rotation_ != 0) {
        float r = -degToRad(rotation_);
        float cs, sn;
#if defined(__GLIBC__)
        ::sincosf(r, &sn, &cs);  // one call, the same values as cosf and sinf
#else
        cs = std::cos(r), sn = std::sin(r);
#endif
        a = cs, b = sn, c = -sn, d = cs;
    }
    if (scaleX_ != 1 || scaleY_ != 1) a *= scaleX_, b *= scaleX_, c *= scaleY_, d *= scaleY_;
    float tx = position_.x, ty = position_.y;
    float ax = anchorAt_.x, ay = anchorAt_.y;
    if (ax != 0 || ay != 0) {
        tx = a * -ax + c * -ay + tx;
        ty = b * -ax + d * -ay + ty;
    }
    toParent_ = {a, b, c, d, tx, ty};
    transformDirty_ = false;
}

}  // namespace eng
