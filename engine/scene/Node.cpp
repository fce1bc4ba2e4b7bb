/*
 * Keeps a tree of nodes with their transforms, lifecycle, actions, timers and drawing. The
 * director drives it from outside: a node joins the ticking list while it has actions or timers,
 * and tickActions and tickTimers then advance them. Stopping or unscheduling only marks an entry
 * dead, and a compaction removes it once no pass is walking that list. An action's live state may
 * sit in its own objects, in a program stepped by the node, or with the director, so it must be
 * settled before anything else looks at the action. Drawing goes down from visit, which sorts the
 * children lazily and hands each one the accumulated transform, opacity and colour.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>
#include <math.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "engine/action/Action.h"
#include "engine/action/ActionProgram.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"

namespace eng {

Node::Node() = default;

// Actions are settled before they are stopped, so stop() finds their state in the action objects.
// Children held by a handle elsewhere outlive this node, so their parent pointer is cleared.
Node::~Node() {
    for (auto& slot : actions_) {
        settle(slot, true);
        if (!slot.dead && slot.action) slot.action->stop();
    }
    actions_.clear();
    timers_.clear();
    if (tickSlot >= 0) Director::shared().tickRemove(this);
    for (auto& c : children_) c->parent_ = nullptr;
}

std::string Node::typeName() const {
    int status = 0;
    // The demangled name is a malloc'd buffer, hence the free below, which also accepts the null
    // of a failure. "eng::Sprite" is cut after its last "::" to "Sprite".
    char* s = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && s ? s : typeid(*this).name();
    std::free(s);
    auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// ---- geometry

void Node::setAnchor(Vec2 a) {
    anchor_ = a;
    // The anchor in points, kept in step here and in setContentSize: anchor (0.5, 0.5) with size
    // 100 x 40 gives (50, 20).
    anchorAt_ = {anchor_.x * size_.width, anchor_.y * size_.height};
    markTransformDirty();
}

void Node::setContentSize(Size s) {
    size_ = s;
    anchorAt_ = {anchor_.x * size_.width, anchor_.y * size_.height};
    // The cached quad was worked out for the old size.
    quadKnown_ = false;
    markTransformDirty();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    markTransformDirty();
}

void Node::refreshTransform() const {
    workOutTransform();
}

Affine Node::toWorldTransform() const {
    Affine t = toParentTransform();
    // Each ancestor's transform goes on the left, so a point passes through the nearest parent
    // first and the root last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->toParentTransform() * t;
    return t;
}

Rect Node::boundingBox() const {
    return toParentTransform().applyToRect({0, 0, size_.width, size_.height});
}

Rect Node::worldBoundingBox() const {
    return toWorldTransform().applyToRect({0, 0, size_.width, size_.height});
}

// ---- tree

void Node::setZOrder(int z) {
    // An unchanged z must return early: the new arrival number below would move the node behind
    // its equals.
    if (z_ == z) return;
    z_ = z;
    if (parent_) {
        // Counts as a new arrival among equal z. With A, B, C at z 0 and arrivals 0, 1, 2, moving
        // A to z 1 and back leaves it with arrival 4, so it is drawn after C.
        arrival_ = parent_->nextArrival_++;
        parent_->childrenDirty_ = true;
    }
}

// Runs on demand, so many adds or z changes cost one sort at the next read of children(). Removing
// a child keeps the order and needs no new sort.
void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(),
                     [](const Ref<Node>& a, const Ref<Node>& b) {
                         return a->z_ != b->z_ ? a->z_ < b->z_ : a->arrival_ < b->arrival_;
                     });
    childrenDirty_ = false;
}

const std::vector<Ref<Node>>& Node::children() const {
    sortChildren();
    return children_;
}

void Node::add(Ref<Node> child, int z, int tag) {
    if (!child) return;
    if (child->parent_) {
        log("node: add of a child that already has a parent ignored");
        return;
    }
    child->z_ = z;
    // Without a tag argument the child keeps the tag it already had.
    if (tag != kNoTag) child->tag_ = tag;
    child->arrival_ = nextArrival_++;
    child->parent_ = this;
    children_.push_back(child);
    alone_ = false;
    childrenDirty_ = true;
    // Entering comes last, when the child is already linked, so its onEnter can use parent() and
    // be found among the children.
    if (running_) {
        child->onEnter();
        child->onEnterFinished();
    }
}

Node* Node::childByTag(int tag) const {
    for (const auto& c : children())
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

// The child leaves the list before its exit callbacks run, but parent_ is cleared only after them
// and the cleanup, so they can still reach the parent.
void Node::detachChild(size_t index, bool clean) {
    Ref<Node> child = children_[index];  // keeps it alive through its exit
    children_.erase(children_.begin() + static_cast<long>(index));
    alone_ = children_.empty() && !visitHook_;
    if (child->running_) {
        child->onExitStarted();
        child->onExit();
    }
    if (clean) child->cleanup();
    child->parent_ = nullptr;
}

void Node::remove(Node* child, bool clean) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return detachChild(i, clean);
}

void Node::removeByTag(int tag, bool clean) {
    if (Node* c = childByTag(tag)) remove(c, clean);
}

// Takes children from the back, so no erase shifts the others, and loops until the list is empty,
// which also covers a child added by an exit callback.
void Node::removeAllChildren(bool clean) {
    while (!children_.empty()) detachChild(children_.size() - 1, clean);
}

void Node::removeFromParent(bool clean) {
    if (parent_) parent_->remove(this, clean);
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAll();
    // A copy, since stopping work in one child may change the list.
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids) c->cleanup();
}

// ---- lifecycle

void Node::onEnter() {
    // Set before the children enter: a child added by one of their callbacks is then entered by
    // add() itself. The loop walks a copy and skips children that have left or are already
    // running, so none enters twice.
    running_ = true;
    std::vector<Ref<Node>> kids = children();
    for (auto& c : kids)
        if (c->parent_ == this && !c->running_) c->onEnter();
}

void Node::onEnterFinished() {
    std::vector<Ref<Node>> kids = children();
    for (auto& c : kids)
        if (c->parent_ == this) c->onEnterFinished();
}

void Node::onExitStarted() {
    std::vector<Ref<Node>> kids = children();
    for (auto& c : kids)
        if (c->parent_ == this) c->onExitStarted();
}

void Node::onExit() {
    std::vector<Ref<Node>> kids = children();
    for (auto& c : kids)
        if (c->parent_ == this && c->running_) c->onExit();
    // Cleared last, so this node still counts as running while its children exit.
    running_ = false;
}

// ---- actions

void Node::updateTicking() {
    // Usually a node runs one action at a time: its memory is worth asking for early.
    if (actions_.empty()) {
        actionsFootprint_ = nullptr;
        actionsFootprintBytes_ = 0;
    } else if (const ActionProgram* program = actions_.front().program) {
        actionsFootprint_ = program->memory();
        actionsFootprintBytes_ = program->bytes();
    } else {
        const Action& first = *actions_.front().action;
        actionsFootprint_ = first.footprint();
        actionsFootprintBytes_ = first.footprintBytes();
    }
    bool want = !actions_.empty() || !timers_.empty();
    Director& d = Director::shared();
    if (want && tickSlot < 0)
        d.tickAdd(this);
    else if (!want && tickSlot >= 0)
        d.tickRemove(this);
    if (tickSlot >= 0) d.tickKinds(this, !actions_.empty(), !timers_.empty());
}

Ref<Action> Node::run(Ref<Action> action) {
    if (!action) return action;
    // The director may hold a program only while it is the node's sole action, so it comes back
    // before a second slot is added.
    unhold();
    action->start(this);
    // The step serial marks the action as new, so a pass with that same serial skips it.
    actions_.push_back({action, Director::shared().stepSerial(), false});
    updateTicking();
    return action;
}

void Node::compactActions() {
    // During a pass, slots are addressed by index and must not move; the pass compacts when it
    // ends.
    if (tickingActions_ || !deadActions_) return;
    deadActions_ = false;
    std::erase_if(actions_, [](const ActionSlot& s) { return s.dead; });
    updateTicking();
}

void Node::unhold() {
    // Checking the first slot is enough, because a program is held only when there is exactly one
    // slot.
    if (actions_.empty() || !actions_[0].held) return;
    ActionSlot& slot = actions_[0];
    slot.held = false;
    slot.program =
        Director::shared().tickUnhold(this, *static_cast<TimedAction*>(slot.action.get()));
}

void Node::settle(ActionSlot& slot, bool forGood) {
    // Marking the slot as judged keeps tickAllActions from ever making a program for it again.
    if (forGood) slot.judged = true;
    if (slot.held) {
        slot.held = false;
        Director::shared().tickHandBack(this, *static_cast<TimedAction*>(slot.action.get()));
        return;
    }
    if (!slot.program) return;
    ActionProgram::handBack(slot.program);
    slot.program = nullptr;
}

// Stops each live slot that runs this action. A slot is settled first, so stop() sees current
// state, and marked dead before stop(), so a nested stop call passes over it.
void Node::stopAction(const Ref<Action>& action) {
    unhold();
    for (auto& s : actions_)
        if (!s.dead && s.action == action) {
            settle(s, true);
            s.dead = true;
            deadActions_ = true;
            s.action->stop();
        }
    compactActions();
}

void Node::stopActionsByTag(int tag) {
    unhold();
    for (auto& s : actions_)
        if (!s.dead && s.action->tag() == tag) {
            settle(s, true);
            s.dead = true;
            deadActions_ = true;
            s.action->stop();
        }
    compactActions();
}

void Node::stopAllActions() {
    unhold();
    for (auto& s : actions_)
        if (!s.dead) {
            settle(s, true);
            s.dead = true;
            deadActions_ = true;
            s.action->stop();
        }
    compactActions();
}

// Settles for good despite being const: from here on the action is stepped through its own
// objects, so the returned pointer shows its progress.
Action* Node::actionByTag(int tag) const {
    for (auto& s : const_cast<Node*>(this)->actions_)
        if (!s.dead && s.action->tag() == tag) {
            // The caller may keep the pointer and look at the action any time.
            const_cast<Node*>(this)->settle(s, true);
            return s.action.get();
        }
    return nullptr;
}

// Dead slots can linger until a pass ends, so they are not counted.
size_t Node::actionCount() const {
    return static_cast<size_t>(
        std::count_if(actions_.begin(), actions_.end(), [](auto& s) { return !s.dead; }));
}

void Node::tickActions(float dt, unsigned serial) {
    unhold();
    // Most nodes that tick run one action, stepped as a program (which calls
    // no one back, so nothing can change under it); from the next step on,
    // the director steps it from its list.
    if (actions_.size() == 1) {
        ActionSlot& only = actions_[0];
        // Example for a plain action nobody else holds, born in step 7: that step skips it, the
        // next goes to tickAllActions, which makes and steps its program, and the one after steps
        // it here and offers it to the director.
        if (only.program && !only.dead && only.born != serial) {
            if (only.program->step(dt)) {
                finishProgram(only);
                compactActions();
            } else if (Director::shared().tickHold(this, only.program)) {
                only.held = true;
            }
            return;
        }
    }
    tickAllActions(dt, serial);
}

void Node::finishHeldProgram() {
    ActionSlot& only = actions_[0];
    finishProgram(only);
    compactActions();
}

// Leaves the dead slot in place, so the caller has to compact afterwards.
void Node::finishProgram(ActionSlot& slot) {
    settle(slot, true);
    slot.dead = true;
    deadActions_ = true;
    slot.action->stop();
}

void Node::tickAllActions(float dt, unsigned serial) {
    // Taken only before a step that may run a callback, which could drop the
    // last other handle to this node. The actions themselves stay in actions_
    // (compaction waits for the end of the pass) while the node lives.
    Ref<Node> self;
    ++tickingActions_;
    // Actions started during this pass are appended and wait for the next step.
    for (size_t i = 0, n = actions_.size(); i < n; ++i) {
        // Slots are looked up by index each time, since a callback that starts an action may
        // reallocate the vector.
        if (actions_[i].dead || actions_[i].born == serial) continue;
        if (!actions_[i].judged) {
            // An action nobody else holds is the node's alone to step: when it
            // is plain, as a program, whose objects no one can look at meanwhile.
            ActionSlot& slot = actions_[i];
            slot.judged = true;
            auto* timed = dynamic_cast<TimedAction*>(slot.action.get());
            // A count of 1 means the slot's own handle is the only one.
            if (timed && slot.action->refCount() == 1 && ActionProgram::enabled()) {
                slot.program = ActionProgram::make(*timed, this);
                // The first action now lives in the program's memory, so the prefetch hint must be
                // renewed.
                if (slot.program && i == 0) updateTicking();
            }
        }
        if (ActionProgram* program = actions_[i].program) {
            if (program->step(dt)) finishProgram(actions_[i]);
            continue;
        }
        Action* a = actions_[i].action.get();
        if (!self && a->callsOut()) self = Ref<Node>(this);
        a->step(dt);
        // The step may have led to this very action being stopped; the dead check keeps stop()
        // from running twice.
        if (!actions_[i].dead && a->isDone()) {
            actions_[i].dead = true;
            deadActions_ = true;
            a->stop();
        }
    }
    --tickingActions_;
    compactActions();
}

// ---- timers

void Node::schedule(const std::string& key, std::function<void(float)> fn, float interval,
                    int times, float delay) {
    if (times <= 0) times = 1;
    unsigned born = Director::shared().stepSerial();
    double first = delay > 0 ? delay : interval;
    for (auto& t : timers_)
        if (!t.dead && t.key == key) {
            t.fn = std::move(fn);
            t.interval = interval;
            t.remaining = times;
            t.elapsed = 0;
            t.nextAt = first;
            t.born = born;
            return;
        }
    timers_.push_back({key, std::move(fn), interval, times, 0, first, born, false});
    updateTicking();
}

// With delay 0 the interval is 0 too, so the call comes on the first step that ticks the timer,
// with that step's dt.
void Node::scheduleOnce(const std::string& key, std::function<void(float)> fn, float delay) {
    schedule(key, std::move(fn), delay, 1, delay);
}

void Node::compactTimers() {
    if (tickingTimers_) return;
    std::erase_if(timers_, [](const Timer& t) { return t.dead; });
    updateTicking();
}

// Only marks the timer, so a callback may unschedule itself or others while tickTimers is walking
// the list.
void Node::unschedule(const std::string& key) {
    for (auto& t : timers_)
        if (t.key == key) t.dead = true;
    compactTimers();
}

void Node::unscheduleAll() {
    for (auto& t : timers_) t.dead = true;
    compactTimers();
}

bool Node::isScheduled(const std::string& key) const {
    return std::any_of(timers_.begin(), timers_.end(),
                       [&](const Timer& t) { return !t.dead && t.key == key; });
}

size_t Node::timerCount() const {
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t.dead; }));
}

void Node::tickTimers(float dt, unsigned serial) {
    if (timers_.empty()) return;
    Ref<Node> self(this);  // timers are callbacks: one may drop the last other handle
    ++tickingTimers_;
    for (size_t i = 0, n = timers_.size(); i < n; ++i) {
        if (timers_[i].dead || timers_[i].born == serial) continue;
        // With interval 0.1 and 0.35 s elapsed in one step, the loop calls three times, each with
        // 0.1, and leaves nextAt at 0.4. The 1e-6 slack keeps rounding in the summed steps from
        // delaying a call by a frame.
        timers_[i].elapsed += dt;
        // Several calls fit into one long step; a per-frame timer fires once.
        while (i < timers_.size() && !timers_[i].dead && timers_[i].born != serial &&
               timers_[i].elapsed >= timers_[i].nextAt - 1e-6) {
            Timer& t = timers_[i];
            float arg = t.interval > 0 ? t.interval : dt;
            // All bookkeeping is done before the call, because the callback may grow timers_ and
            // leave t dangling.
            if (--t.remaining <= 0) t.dead = true;
            t.nextAt += t.interval;
            bool perFrame = t.interval <= 0;
            auto fn = t.fn;  // the call may reschedule or unschedule this very timer
            fn(arg);
            // With interval 0 nextAt does not advance, so without this break the loop would go on
            // calling.
            if (perFrame) break;
        }
    }
    --tickingTimers_;
    compactTimers();
}

// ---- drawing

void Node::visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                 Color3 parentColor) {
    // Skips the whole subtree, not just this node.
    if (!visible_) return;
    // The flag lets the hook call visit() on this same node and fall through to plain drawing
    // instead of coming back here.
    if (visitHook_ && !inVisitHook_) {
        inVisitHook_ = true;
        visitHook_->visitNode(*this, drawer, parentWorld, parentOpacity, parentColor);
        inVisitHook_ = false;
        return;
    }
    Affine world = parentWorld * toParentTransform();
    uint8_t op = ownOpacity(parentOpacity);
    Color3 col = ownColor(parentColor);
    if (children_.empty()) return draw(drawer, world, op, col);
    // Without cascading, children see a neutral parent: 255 and white. With it, a child of opacity
    // 128 under a node drawn at 128 gets 128 * 128 / 255 = 64.
    uint8_t childOpacity = cascadeOpacity_ ? op : 255;
    Color3 childColor = cascadeColor_ ? col : Color3::white();
    // Used in place, not copied as in the lifecycle calls, so drawing must not add or remove
    // children of this node.
    const auto& kids = children();
    size_t i = 0;
    // The list is sorted by z, so this stops at the first child that belongs above the node, and
    // the loop below goes on from there.
    for (; i < kids.size() && kids[i]->z_ < 0; ++i)
        kids[i]->visit(drawer, world, childOpacity, childColor);
    draw(drawer, world, op, col);
    // Most children are sprites on their own: drawn here, without a call.
    const bool plain = world.a == 1 && world.b == 0 && world.c == 0 && world.d == 1 &&
                       world.tx == 0 && world.ty == 0;
    // A few at a time, their transforms first: each waits on its sine and
    // cosine, which so overlap instead of holding up the corners one by one.
    constexpr size_t kAhead = 16;
    while (i < kids.size()) {
        const size_t end = std::min(kids.size(), i + kAhead);
        for (size_t k = i; k < end; ++k) {
            if (k + 32 < kids.size()) prefetch(kids[k + 32].get(), kDrawBytes);
            const Node* kid = kids[k].get();
            // Called for its side effect: the result stays cached in the node for the drawing loop
            // below.
            if (kid->sprite_ && kid->alone_ && kid->visible_) kid->parentTransform();
        }
        for (; i < end; ++i) {
            Node* kid = kids[i].get();
            // A node that is alone has no hook, so passing over visit() bypasses none.
            if (kid->sprite_ && kid->alone_)
                static_cast<Sprite*>(kid)->visitAlone(drawer, world, plain, childOpacity,
                                                      childColor);
            else
                kid->visit(drawer, world, childOpacity, childColor);
        }
    }
}

void Node::draw(Drawer&, const Affine&, uint8_t, Color3) {}

void Node::describe(std::vector<std::pair<std::string, std::string>>&) const {}

}  // namespace eng
