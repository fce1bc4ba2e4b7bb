#pragma once
// Timed changes of a node. An action is started on one node (Node::run), steps
// with the director's time and reports when it is done. Timed actions map their
// progress 0..1 onto the node through update(t); composite actions (sequence,
// spawn, repeat, eases) drive their parts through updateTime(seconds), so time
// carries over exactly from one part to the next. The factories are in Actions.h.
#include <cstddef>
#include <cstdint>

#include "engine/action/ActionMemory.h"
#include "engine/action/ActionProgram.h"
#include "engine/base/Object.h"

namespace eng {

class Node;

class Action : public Object {
  public:
    ~Action() override = default;
    // Actions come from their own memory (ActionMemory.h), so a node's lie together.
    static void* operator new(size_t bytes) { return actionMemory::take(bytes); }
    static void operator delete(void* block, size_t bytes) { actionMemory::give(block, bytes); }

    // Called when the action starts on `target` (also when restarted by a repeat).
    virtual void start(Node* target);
    // Advances by dt seconds (the director calls this once a frame).
    virtual void step(float dt) = 0;
    // True once finished, and whenever the action is not running on a node.
    virtual bool isDone() const = 0;
    // Called when it ends or is stopped; the target is forgotten. Stopping twice is harmless.
    virtual void stop();

    Node* target() const { return target_; }
    bool isRunning() const { return target_ != nullptr; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }
    // False when a step runs only the engine's own code (no callbacks), so it
    // cannot free its node or itself: such steps are taken without handles.
    bool callsOut() const { return callsOut_; }
    // The memory this action and its parts were made in, when they lie close
    // together (made one after another), so stepping can ask for all of it at
    // once instead of meeting each part's object in turn.
    const char* footprint() const { return footprint_; }
    uint32_t footprintBytes() const { return footprintBytes_; }

  protected:
    Action() : footprint_(reinterpret_cast<const char*>(this)) {}
    // Covers `bytes` from this object's start and, if they lie near, `part`'s memory.
    void cover(size_t bytes);
    void cover(const Action& part);
    // True when the run that was current as `run` has been stopped or restarted
    // since (a callback may do either while the action is being stepped).
    bool interrupted(unsigned run) const { return target_ == nullptr || run_ != run; }

    // Ordered so that a timed action's own fields fill the room left at the end.
    Node* target_ = nullptr;  // the node owns its actions, so this never dangles while running
    const char* footprint_;
    int tag_ = -1;
    unsigned run_ = 0;  // bumped by every start
    uint32_t footprintBytes_ = kOwnBytes;
    bool callsOut_ = true;

  private:
    static constexpr uint32_t kOwnBytes = 128;    // enough for the simple actions
    static constexpr uint32_t kMostBytes = 2048;  // farther apart: not worth asking for
    void coverRange(const char* from, const char* to);
};

// An action with a duration whose effect is a function of progress t in 0..1
// (eases may pass values slightly outside). A duration of 0 is an instant: it
// takes effect on its first step. An infinite duration never ends (forever).
class TimedAction : public Action {
  public:
    // Two times closer than this count as equal, so 18 frames of 1/60 s end a 0.3 s action.
    static constexpr double kEpsilon = 1e-6;

    // Seconds; kept in double so long composites add up exactly.
    double duration() const { return duration_; }
    // Seconds stepped since the start (only top-level actions are stepped).
    double elapsed() const { return elapsed_; }
    void start(Node* target) override;
    // Every step counts its whole dt, the first one included; the step that
    // reaches the end applies exactly the end state.
    void step(float dt) override;
    bool isDone() const override;
    // Sets the node to the state at progress t.
    virtual void update(float t) = 0;
    // Sets the node to the state `time` seconds after the start. Composites and
    // frame animations work in seconds and override this; for the rest it is
    // update(time / duration). Parts inside composites are driven only through
    // this, never through step().
    virtual void updateTime(double time);

  protected:
    friend class ActionProgram;
    using Step = ActionProgram::Step;
    explicit TimedAction(double duration);

    // The compact form (ActionProgram.h). How many steps this action and its
    // parts take, or -1 when it is not a plain change of the node or a part
    // is held by anyone but this action.
    virtual int stepCount() const { return -1; }
    // Fills step `at` (and the parts' steps it reserves); reads back from it.
    virtual void writeStep(ActionSteps& program, int at) const;
    virtual void readStep(const ActionSteps& program, int at);
    // What every step holds: its kind, whether it runs, its duration.
    void writeCommon(Step& step, ActionProgram::Kind kind) const;
    // A part's count, -1 unless it is plain and its parent alone holds it.
    static int partSteps(const TimedAction& part) {
        return part.refCount() == 1 ? part.stepCount() : -1;
    }
    // A composite's count: itself and its parts' (each reached as `p.action`).
    template <class Parts>
    static int compositeSteps(const Parts& parts) {
        int n = 1;
        for (const auto& p : parts) {
            int k = partSteps(*p.action);
            if (k < 0) return -1;
            n += k;
        }
        return n;
    }
    // A composite's own step, with `parts` consecutive steps reserved for its
    // parts; the first of those.
    int writeComposite(ActionSteps& program, int at, ActionProgram::Kind kind,
                       size_t parts) const {
        int first = program.reserve(int(parts));
        Step& s = program.at(at);
        writeCommon(s, kind);
        s.first = uint16_t(first), s.count = uint16_t(parts);
        return first;
    }
    static void writePart(const TimedAction& part, ActionSteps& program, int at) {
        part.writeStep(program, at);
    }
    static void readPart(TimedAction& part, const ActionSteps& program, int at) {
        part.readStep(program, at);
    }

    double duration_;
    double elapsed_ = 0;
    bool stepped_ = false;  // no step yet since the start: not done even if zero-length
};

}  // namespace eng
