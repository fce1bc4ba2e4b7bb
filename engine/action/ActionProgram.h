#pragma once
// A node's action, when it is made only of plain changes (moves, turns,
// scales, fades, waits, and sequences, spawns, repeats and eases of them), stepped as
// compact data: one small block of steps per node instead of a tree of objects
// reached through virtual calls. It does exactly what stepping the objects
// would do, number for number; the objects are not touched meanwhile and get
// their state back (handBack) before anyone else looks at them.
//
// Only the node makes programs, and only of an action nobody else holds (see
// Node::tickActions), so no one can look at the objects while a program runs.
#include <cstddef>
#include <cstdint>

#include "engine/base/Geometry.h"

namespace eng {

class Node;
class TimedAction;

class ActionProgram {
  public:
    enum class Kind : uint8_t { Move, Rotate, Scale, Fade, Wait, Chain, Parallel, Loop, Ease };
    using Curve = double (*)(const void* shape, double t);
    enum Flag : uint8_t {
        kRunning = 1,   // started and not stopped (the object's target is set)
        kRelative = 2,  // "By" rather than "To"
        kEndless = 4,   // a loop without end
        kActive = 8,    // a sequence's current part, a loop's body: started, not stopped
    };
    enum PartState : uint8_t { kIdle, kBusy, kFinished };  // a spawn's part

    // A point kept in a step (plain, so it may share the step's room).
    struct Point {
        float x, y;
        Point& operator=(Vec2 v) {
            x = v.x, y = v.y;
            return *this;
        }
        operator Vec2() const { return {x, y}; }
    };

    // One action's state. Parts of a composite are consecutive steps from `first`.
    struct Step {
        Kind kind;
        uint8_t flags;
        uint8_t partState;
        uint16_t first, count;
        double duration;
        union {
            struct {
                Point from, last, value;
            } move;
            struct {
                float value, from, to;
            } rotate;
            struct {
                Point value, from, to;
            } scale;
            struct {
                float from, to;
            } fade;
            struct {
                uint32_t index;  // the current part
            } chain;
            struct {
                uint64_t rounds, round;
            } loop;
            struct {
                const void* shape;  // the ease's own curve, which it keeps
                Curve curve;
            } ease;
        };
        bool has(Flag f) const { return flags & f; }
        void set(Flag f, bool on) { flags = on ? uint8_t(flags | f) : uint8_t(flags & ~f); }
    };

    // The program of `top` (started on `target`), or null when some part of
    // it is not plain or is held by anyone but its parent.
    static ActionProgram* make(const TimedAction& top, Node* target);
    // Gives every object its state back, then frees the program.
    static void handBack(ActionProgram* program);

    // Whether nodes make programs (on unless turned off, as tests comparing
    // the two ways do).
    static bool enabled();
    static void setEnabled(bool on);

    // What top.step(dt) would do; then whether the action is done.
    bool step(float dt);
    bool isDone() const;

    // For the actions writing and reading their own steps.
    Step& at(int i) { return steps()[i]; }
    const Step& at(int i) const { return steps()[i]; }
    // Room for `n` consecutive steps; the first one's index, or -1 when full.
    int reserve(int n);
    Node* target() const { return target_; }
    double elapsed() const { return elapsed_; }
    bool stepped() const { return stepped_; }

    // Where the program lies, for asking for it ahead of time.
    const char* memory() const { return reinterpret_cast<const char*>(this); }
    uint32_t bytes() const { return uint32_t(sizeof(ActionProgram) + size_t(capacity_) * sizeof(Step)); }

  private:
    ActionProgram(TimedAction* top, Node* target, int capacity)
        : top_(top), target_(target), capacity_(uint16_t(capacity)) {}
    Step* steps() { return reinterpret_cast<Step*>(this + 1); }
    const Step* steps() const { return reinterpret_cast<const Step*>(this + 1); }
    static void release(ActionProgram* program);

    void start(int i);
    void stop(int i);
    void updateTime(int i, double time);
    void updateComposite(Step& s, double time);
    void changeNode(Step& s, double time);
    void stopChainPart(Step& s);
    void stopParallelParts(Step& s);
    void stopLoopBody(Step& s);

    TimedAction* top_;  // step 0's object
    Node* target_;
    double elapsed_ = 0;
    uint16_t capacity_, used_ = 0;
    bool stepped_ = false;
};

static_assert(sizeof(ActionProgram) % alignof(ActionProgram::Step) == 0);

}  // namespace eng
