#include "engine/core/Director.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/Layer.h"
#include "engine/scene/TransitionScene.h"
#include "engine/trace/Trace.h"

namespace eng {

Director& Director::shared() {
    static Director* d = new Director;  // nodes may outlive static destruction
    return *d;
}

Director::Director() = default;

// ---- scenes

namespace {
void traceScene(Scene* scene) {
    Json::Value f(Json::objectValue);
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) {
        f["layer"] = t->incoming()->firstLayerName();
        t->traceFields(f);
    } else {
        f["layer"] = scene->firstLayerName();
    }
    Trace::shared().record("scene", f);
}
}  // namespace

void Director::runWithScene(Ref<Scene> scene) {
    if (!scene) return;
    if (running_) {
        log("director: runWithScene while a scene runs; replacing it");
        replaceScene(std::move(scene));
        return;
    }
    traceScene(scene.get());
    setRunning(std::move(scene));
}

void Director::replaceScene(Ref<Scene> scene) {
    if (!scene) return;
    traceScene(scene.get());
    if (!running_ && !transitionTarget_) {
        setRunning(std::move(scene));
        return;
    }
    next_ = std::move(scene);
}

void Director::setRunning(Ref<Scene> scene) {
    if (running_)
        if (Graphics* g = Graphics::current()) g->sceneLeaving(*running_);
    Ref<Scene> old = std::move(running_);
    if (auto* t = dynamic_cast<TransitionScene*>(scene.get())) {
        // The outgoing scene stays entered until the transition ends.
        t->setOutgoing(old);
        transitionTarget_ = refOf(t->incoming());
        touches_.setEnabled(false);
        running_ = scene;
        scene->onEnter();
        return;
    }
    if (old) {
        old->onExitStarted();
        old->onExit();
        old->cleanup();
    }
    running_ = std::move(scene);
    running_->onEnter();
    running_->onEnterFinished();
    if (onSceneStarted) onSceneStarted(running_.get());
}

void Director::finishTransition() {
    auto* t = dynamic_cast<TransitionScene*>(running_.get());
    if (!t || !transitionTarget_) return;
    Ref<Scene> keep = running_;  // the transition lives until this returns
    if (Scene* out = t->outgoing()) {
        out->onExit();
        out->cleanup();
    }
    t->setOutgoing(nullptr);
    t->onExit();
    t->cleanup();
    running_ = std::move(transitionTarget_);
    touches_.setEnabled(true);
    running_->onEnterFinished();
    if (onSceneStarted) onSceneStarted(running_.get());
}

void Director::applyPendingScene() {
    // A replacement asked for during a transition waits for its end.
    if (!next_ || transitionTarget_) return;
    Ref<Scene> s = std::move(next_);
    setRunning(std::move(s));
}

void Director::end() {
    if (ended_) return;
    ended_ = true;
    next_.reset();
    if (running_) {
        running_->onExitStarted();
        running_->onExit();
        running_->cleanup();
        running_.reset();
    }
}

void Director::reset() {
    end();
    transitionTarget_.reset();
    touches_.cancelAll();
    touches_.setEnabled(true);
    backLayers_.clear();
    hooks_.clear();
    onSceneStarted = nullptr;
    ended_ = false;
    paused_ = false;
    time_ = 0;
    frames_ = 0;
}

// ---- time

void Director::step(float dt) {
    if (ended_) return;
    // A scene applied at the boundary counts as started in the step before, so
    // what it schedules on entering already advances in this step.
    applyPendingScene();
    ++serial_;
    time_ += dt;
    if (!paused_) tickNodes(dt);
    callFrameHooks(dt);
    ++frames_;
}

void Director::tickNodes(float dt) {
    // Walked by index, without taking handles: a node that leaves the list
    // meanwhile (done, or destroyed by someone's callback) leaves a hole that
    // is skipped and closed afterwards; nodes that join wait for the next step.
    // A node keeps itself alive while its own callbacks run (Node::tickActions).
    ++walking_;
    size_t n = ticking_.size();
    // What each node has is kept beside the list, so a pass touches only the
    // nodes it has work for. Nodes and actions lie all over the heap: while
    // one node runs, a node further on is asked for, and the actions of one
    // nearer (whose node has arrived by then). A program the list holds
    // calls no one: it is stepped right here.
    constexpr size_t kNodeAhead = 16, kActionsAhead = 4;
    uint8_t kindsSeen = 0;  // every entry's kinds pass through one of the loops below
    for (size_t i = 0; i < n; ++i) {
        if (i + kNodeAhead < n && (kinds_[i + kNodeAhead] & kActions))
            Node::prefetch(ticking_[i + kNodeAhead].node, Node::kTickBytes);
        if (i + kActionsAhead < n && (kinds_[i + kActionsAhead] & kActions) &&
            !ticking_[i + kActionsAhead].shape)
            if (const Node* ahead = ticking_[i + kActionsAhead].node) ahead->prefetchActions();
        kindsSeen |= kinds_[i];
        if (!(kinds_[i] & kActions)) continue;
        Ticking& t = ticking_[i];
        Node* node = t.node;
        if (!node || !node->isRunning()) continue;
        if (!t.shape) {
            node->tickActions(dt, serial_);
            continue;
        }
        // The programs of this shape that come next, stepped side by side. They
        // call no one, so none of them can change what the others find.
        uint8_t* states[ActionProgram::kMostSideBySide];
        Node* nodes[ActionProgram::kMostSideBySide];
        bool finished[ActionProgram::kMostSideBySide];
        int count = 0;
        size_t next = i;
        for (; next < n && count < ActionProgram::kMostSideBySide; ++next) {
            Ticking& u = ticking_[next];
            if (next > i && u.shape != t.shape) break;
            kindsSeen |= kinds_[next];
            if (!(kinds_[next] & kActions) || !u.node || !u.node->isRunning()) continue;
            if (next + kNodeAhead < n && (kinds_[next + kNodeAhead] & kActions))
                Node::prefetch(ticking_[next + kNodeAhead].node, Node::kTickBytes);
            states[count] = u.state;
            nodes[count++] = u.node;
        }
        ActionProgram::runMany(*t.shape, states, nodes, count, dt, finished);
        for (int k = 0; k < count; ++k)
            if (finished[k]) nodes[k]->finishHeldProgram();
        i = next - 1;
    }
    // A timer made meanwhile waits for the next step, so none seen is none to tick.
    for (size_t i = 0; i < n && (kindsSeen & kTimers); ++i) {
        if (!(kinds_[i] & kTimers)) continue;
        if (Node* node = ticking_[i].node; node && node->isRunning())
            node->tickTimers(dt, serial_);
    }
    if (--walking_ == 0 && holes_) closeHoles();
}

void Director::closeHoles() {
    size_t to = 0;
    for (size_t i = 0; i < ticking_.size(); ++i)
        if (Node* node = ticking_[i].node) {
            node->tickSlot = static_cast<int>(to);
            kinds_[to] = kinds_[i];
            if (to != i) ticking_[to] = ticking_[i];
            ++to;
        }
    ticking_.resize(to);
    kinds_.resize(to);
    holes_ = false;
}

void Director::tickAdd(Node* node) {
    if (node->tickSlot >= 0) return;
    node->tickSlot = static_cast<int>(ticking_.size());
    ticking_.push_back({node, nullptr, {}});
    kinds_.push_back(kActions | kTimers);  // until the node says which
}

void Director::tickKinds(Node* node, bool actions, bool timers) {
    if (node->tickSlot < 0) return;
    kinds_[static_cast<size_t>(node->tickSlot)] =
        static_cast<uint8_t>((actions ? kActions : 0) | (timers ? kTimers : 0));
}

void Director::tickRemove(Node* node) {
    int slot = node->tickSlot;
    if (slot < 0) return;
    Ticking& t = ticking_[static_cast<size_t>(slot)];
    if (t.shape) {
        // A node gives its program back before it stops ticking; never left behind.
        ActionProgram::letGo(t.shape);
        t.shape = nullptr;
    }
    if (walking_) {
        t.node = nullptr;
        kinds_[static_cast<size_t>(slot)] = 0;
        holes_ = true;
    } else {
        if (static_cast<size_t>(slot) + 1 != ticking_.size()) {
            t = ticking_.back();
            t.node->tickSlot = slot;
        }
        kinds_[static_cast<size_t>(slot)] = kinds_.back();
        ticking_.pop_back();
        kinds_.pop_back();
    }
    node->tickSlot = -1;
}

size_t Director::tickHeld() const {
    return size_t(std::count_if(ticking_.begin(), ticking_.end(),
                                [](const Ticking& t) { return t.node && t.shape; }));
}

bool Director::tickHold(Node* node, ActionProgram*& program) {
    if (node->tickSlot < 0 || !program || !ActionProgram::denseEnabled()) return false;
    Ticking& t = ticking_[static_cast<size_t>(node->tickSlot)];
    if (t.shape || ActionProgram::stateBytes(program) > kHeldBytes) return false;
    t.shape = ActionProgram::moveOut(program, t.state);
    program = nullptr;
    return true;
}

ActionProgram* Director::tickUnhold(Node* node, TimedAction& top) {
    Ticking& t = ticking_[static_cast<size_t>(node->tickSlot)];
    ActionProgram* p = ActionProgram::moveIn(top, node, t.shape, t.state);
    t.shape = nullptr;
    return p;
}

void Director::tickHandBack(Node* node, TimedAction& top) {
    Ticking& t = ticking_[static_cast<size_t>(node->tickSlot)];
    const ActionProgram::Shape* shape = t.shape;
    t.shape = nullptr;
    ActionProgram::handBack(top, node, shape, t.state);
}

void Director::pause() {
    paused_ = true;
}
void Director::resume() {
    paused_ = false;
}

// ---- resolution

void Director::setFrameSize(Size pixels) {
    frame_ = pixels;
}

void Director::setDesignResolution(Size design, ResolutionPolicy policy) {
    design_ = design;
    policy_ = policy;
}

Rect Director::viewport() const {
    if (policy_ == ResolutionPolicy::ExactFit || design_.width <= 0 || design_.height <= 0)
        return {0, 0, frame_.width, frame_.height};
    float s = std::min(frame_.width / design_.width, frame_.height / design_.height);
    float w = design_.width * s, h = design_.height * s;
    return {(frame_.width - w) / 2, (frame_.height - h) / 2, w, h};
}

Vec2 Director::screenToDesign(Vec2 screen) const {
    Rect vp = viewport();
    if (vp.size.width <= 0 || vp.size.height <= 0) return screen;
    float x = screen.x, y = frame_.height - screen.y;
    return {(x - vp.minX()) / vp.size.width * design_.width,
            (y - vp.minY()) / vp.size.height * design_.height};
}

// ---- input

void Director::addBackKeyLayer(Layer* layer) {
    if (std::find(backLayers_.begin(), backLayers_.end(), layer) == backLayers_.end())
        backLayers_.push_back(layer);
}

void Director::removeBackKeyLayer(Layer* layer) {
    std::erase(backLayers_, layer);
}

void Director::backKey() {
    if (!touches_.enabled()) return;  // not while a transition runs
    std::vector<Ref<Layer>> layers;
    for (Layer* l : backLayers_) layers.emplace_back(l);
    for (auto& l : layers)
        if (std::find(backLayers_.begin(), backLayers_.end(), l.get()) != backLayers_.end())
            l->onBackKey();
}

// ---- hooks

void Director::callFrameHooks(float dt) {
    // Every hook there was when the step began is called, even one removed
    // by a hook before it; hooks added meanwhile wait for the next step. A hook
    // is moved out while it runs, so it may remove itself, and nothing is
    // copied (no memory asked for) in a frame.
    ++callingHooks_;
    for (size_t i = 0, n = hooks_.size(); i < n && i < hooks_.size(); ++i) {
        std::function<void(float)> fn = std::move(hooks_[i].fn);
        if (fn) fn(dt);
        if (i < hooks_.size()) hooks_[i].fn = std::move(fn);
    }
    if (--callingHooks_ == 0)
        std::erase_if(hooks_, [](const FrameHook& h) { return h.removed; });
}

int Director::addFrameHook(std::function<void(float)> hook) {
    int id = nextHook_++;
    hooks_.push_back({id, std::move(hook)});
    return id;
}

void Director::removeFrameHook(int id) {
    if (callingHooks_) {
        for (FrameHook& h : hooks_)
            if (h.id == id) h.removed = true;
        return;
    }
    std::erase_if(hooks_, [id](const FrameHook& h) { return h.id == id; });
}

// ---- drawing

void Director::draw(Drawer& drawer) {
    if (running_) running_->visit(drawer, Affine::identity(), 255, Color3::white());
}

}  // namespace eng
