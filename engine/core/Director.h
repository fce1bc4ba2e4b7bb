#pragma once
// Runs the scenes: the running scene, replacement at the frame boundary, pause
// and resume, the explicit clock, the design resolution and its policies, and
// the dispatch of touches and the back key.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/action/ActionProgram.h"
#include "engine/base/Geometry.h"
#include "engine/core/TouchDispatcher.h"
#include "engine/scene/Scene.h"

namespace eng {

class Layer;
class Drawer;

enum class ResolutionPolicy {
    ShowAll,   // whole canvas visible, aspect kept, borders where needed
    ExactFit,  // canvas stretched over the whole frame
};

class Director {
  public:
    static Director& shared();

    // ---- scenes
    // The first scene (applied at once).
    void runWithScene(Ref<Scene> scene);
    // Replaces the running scene at the next frame boundary (a TransitionScene
    // plays the change). Records {"ev":"scene","layer":...} at once.
    void replaceScene(Ref<Scene> scene);
    Scene* runningScene() const { return running_.get(); }
    Scene* pendingScene() const { return next_.get(); }
    // Ends the main loop: the running scene exits, the host stops looping.
    void end();
    bool ended() const { return ended_; }

    // ---- time
    // Advances the world by dt seconds: pending scene change, timers, actions,
    // HTTP answers (through frame hooks). Nothing advances while paused except
    // the scene change and frame hooks.
    void step(float dt);
    double time() const { return time_; }  // simulated seconds since start
    unsigned frames() const { return frames_; }
    // Counts steps; work started during step n first advances in step n + 1.
    unsigned stepSerial() const { return serial_; }
    void pause();
    void resume();
    bool paused() const { return paused_; }
    void setFrameInterval(double seconds) { frameInterval_ = seconds; }
    double frameInterval() const { return frameInterval_; }

    // ---- resolution
    void setFrameSize(Size pixels);  // the real drawable size
    Size frameSize() const { return frame_; }
    void setDesignResolution(Size design, ResolutionPolicy policy);
    Size designSize() const { return design_; }
    ResolutionPolicy policy() const { return policy_; }
    // The rectangle of the frame (pixels, origin bottom-left) the canvas is drawn into.
    Rect viewport() const;
    // A window point (pixels, origin top-left, as mice and screens report) → design space.
    Vec2 screenToDesign(Vec2 screen) const;

    // ---- input
    TouchDispatcher& touches() { return touches_; }
    void touchBegan(int id, Vec2 design) { touches_.began(id, design); }
    void touchMoved(int id, Vec2 design) { touches_.moved(id, design); }
    void touchEnded(int id, Vec2 design) { touches_.ended(id, design); }
    void addBackKeyLayer(Layer* layer);
    void removeBackKeyLayer(Layer* layer);
    void backKey();

    // ---- hooks
    // Called every step (also while paused), after timers and actions.
    int addFrameHook(std::function<void(float dt)> hook);
    void removeFrameHook(int id);
    // Called when a new scene starts running (after its onEnter).
    std::function<void(Scene*)> onSceneStarted;

    // ---- drawing
    // Visits the running scene (and a transition's scenes) into `drawer`.
    void draw(Drawer& drawer);

    // ---- transitions
    // Replacing with a TransitionScene starts it; it calls this at its end.
    void finishTransition();
    bool inTransition() const { return transitionTarget_ != nullptr; }

    // Internal: nodes with actions or timers.
    void tickAdd(Node* node);
    void tickRemove(Node* node);
    // Whether a ticking node has actions, timers (either may still be there but stopped).
    void tickKinds(Node* node, bool actions, bool timers);
    // A ticking node's only action, a compact program, stepped by the director
    // itself from its list: takes the program's state into the list (false,
    // leaving it to the node, when it does not fit or the list is not kept).
    // Until it is given back the node is not asked to tick its actions.
    bool tickHold(Node* node, ActionProgram*& program);
    // Gives the program back to the node, for `top`, its action.
    ActionProgram* tickUnhold(Node* node, TimedAction& top);
    // The program ended or is stopped: `top` gets its state back and the list lets go.
    void tickHandBack(Node* node, TimedAction& top);
    // How many programs the list holds.
    size_t tickHeld() const;

    // Forgets every scene, hook and registration (tests; before the host exits).
    void reset();

  private:
    Director();
    void applyPendingScene();
    void tickNodes(float dt);
    void closeHoles();
    void setRunning(Ref<Scene> scene);

    Ref<Scene> running_, next_;
    Ref<Scene> transitionTarget_;
    bool ended_ = false;
    bool paused_ = false;
    double time_ = 0;
    unsigned frames_ = 0;
    unsigned serial_ = 0;
    double frameInterval_ = 1.0 / 60;
    Size frame_{1024, 768};
    Size design_{1024, 768};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    TouchDispatcher touches_;
    std::vector<Layer*> backLayers_;
    // A node that ticks, and the state of its only action's program when the
    // director steps it: the list holds them in the order they tick.
    static constexpr size_t kHeldBytes = 56;
    struct Ticking {
        Node* node;  // null: a hole left while the list is walked
        const ActionProgram::Shape* shape;  // null: the node ticks its actions itself
        alignas(8) uint8_t state[kHeldBytes];
    };
    std::vector<Ticking> ticking_;
    enum : uint8_t { kActions = 1, kTimers = 2 };
    std::vector<uint8_t> kinds_;  // beside ticking_: what each node has
    int walking_ = 0;
    bool holes_ = false;
    struct FrameHook {
        int id;
        std::function<void(float)> fn;
        bool removed = false;  // while the hooks are being called
    };
    void callFrameHooks(float dt);
    std::vector<FrameHook> hooks_;
    int callingHooks_ = 0;
    int nextHook_ = 1;
};

}  // namespace eng
