#pragma once
// A node's action, when it is made only of plain changes (moves, turns,
// scales, fades, waits, and sequences, spawns, repeats and eases of them), stepped as
// compact data instead of a tree of objects reached through virtual calls. It
// does exactly what stepping the objects would do, number for number; the
// objects are not touched meanwhile and get their state back (handBack)
// before anyone else looks at them.
//
// The data comes in two parts. The shape is what never changes while the
// action runs (kinds, lengths, targets, eases); programs made from equal trees
// share one. The state is what does (times, rounds, where a move started), a
// few dozen bytes, which may live in the program or wherever its stepper keeps
// it: the director keeps the state of a node's only program in its list of
// ticking nodes, so a frame steps them from one array, those of one shape
// side by side (runMany). Most frames start and end nothing: a program then
// follows a plan its shape keeps for the parts current (ActionProgram.cpp).
//
// Only the node makes programs, and only of an action nobody else holds (see
// Node::tickActions), so no one can look at the objects while a program runs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng {

class Node;
class TimedAction;
class ActionSteps;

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

    // One action as the objects write and read it: shape and state together.
    // Parts of a composite are consecutive steps from `first`.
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

    struct Shape;

    // The program of `top` (started on `target`), or null when some part of
    // it is not plain or is held by anyone but its parent.
    static ActionProgram* make(const TimedAction& top, Node* target);
    // Gives every object its state back, then frees the program.
    static void handBack(ActionProgram* program);

    // Whether nodes make programs (on unless turned off, as tests comparing
    // the two ways do), and whether the director keeps a node's only program
    // in its list (on unless turned off).
    static bool enabled();
    static void setEnabled(bool on);
    static bool denseEnabled();
    static void setDenseEnabled(bool on);

    // What top.step(dt) would do; then whether the action is done.
    bool step(float dt) { return run(*shape_, state(), *target_, dt); }
    bool isDone() const { return done(*shape_, state()); }

    // The same for a state kept elsewhere.
    static bool run(const Shape& shape, uint8_t* state, Node& target, float dt);
    static bool done(const Shape& shape, const uint8_t* state);
    // run() for `count` (at most kMostSideBySide) programs of the shape, each
    // on its node, all at once; which of them are done.
    static constexpr int kMostSideBySide = 32;
    static void runMany(const Shape& shape, uint8_t* const* states, Node* const* nodes, int count,
                        float dt, bool* finished);
    // The size of the program's state.
    static size_t stateBytes(const ActionProgram* program) { return program->stateBytes_; }
    // Moves the program's state to `bytes` (at least stateBytes), and its
    // reference to the shape to the caller; frees the program.
    static const Shape* moveOut(ActionProgram* program, uint8_t* bytes);
    // A program of `top` holding the state kept elsewhere (taking over the
    // reference to the shape).
    static ActionProgram* moveIn(TimedAction& top, Node* target, const Shape* shape,
                                 const uint8_t* state);
    // Gives the objects of `top` the state kept elsewhere, and lets go of the shape.
    static void handBack(TimedAction& top, Node* target, const Shape* shape, const uint8_t* state);
    // Lets go of a reference to the shape.
    static void letGo(const Shape* shape);

    // Where the program lies, for asking for it ahead of time.
    const char* memory() const { return reinterpret_cast<const char*>(this); }
    uint32_t bytes() const { return uint32_t(sizeof(ActionProgram) + stateBytes_); }

  private:
    static bool runOnce(const Shape& shape, uint8_t* state, Node& target, float dt, bool quiet);
    ActionProgram(TimedAction* top, Node* target, const Shape* shape, size_t stateBytes)
        : top_(top), target_(target), shape_(shape), stateBytes_(uint32_t(stateBytes)) {}
    uint8_t* state() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* state() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    static ActionProgram* allocate(TimedAction* top, Node* target, const Shape* shape);
    static void free(ActionProgram* program);

    TimedAction* top_;  // step 0's object
    Node* target_;
    const Shape* shape_;
    uint32_t stateBytes_;
};

static_assert(sizeof(ActionProgram) % alignof(double) == 0);

// The steps of an action tree as plain data, written by its objects when a
// program is made and read back by them when it hands back.
class ActionSteps {
  public:
    using Step = ActionProgram::Step;
    ActionSteps(Node* target, int capacity) : target_(target), capacity_(capacity) {
        steps_.reserve(size_t(capacity));
    }
    Step& at(int i) { return steps_[size_t(i)]; }
    const Step& at(int i) const { return steps_[size_t(i)]; }
    // Room for `n` consecutive steps; the first one's index, or -1 when full.
    int reserve(int n);
    int size() const { return int(steps_.size()); }
    Node* target() const { return target_; }

  private:
    Node* target_;
    int capacity_;
    std::vector<Step> steps_;
};

}  // namespace eng
