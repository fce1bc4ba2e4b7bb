#pragma once
// Inside a compact program (ActionProgram.h), shared by the files that step it:
// the shape, the layout of the state, the stepper that works on both, and the
// quiet plans (QuietPlan.cpp). Not for use outside engine/action.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/action/Action.h"
#include "engine/action/ActionProgram.h"
#include "engine/scene/Node.h"

namespace eng {

struct QuietPlans;

// The unchanging part of a program: one part a step, in the steps' order.
struct ActionProgram::Shape {
    struct Part {
        Kind kind;
        uint8_t flags;  // kRelative, kEndless
        uint16_t first, count;
        uint16_t at;  // where the step's changing state lies
        double duration;
        union {
            Point move;
            float rotate;
            Point scale;
            float fadeTo;
            uint64_t rounds;
            struct {
                const void* shape;
                Curve curve;
            } ease;
        };
    };
    uint32_t refs;  // under the table's lock
    uint16_t steps, stateBytes;
    uint16_t planAt;  // where the state keeps which quiet plan it follows
    uint64_t hash;
    QuietPlans* plans;  // made as programs of the shape first need them
    const Part* parts() const { return reinterpret_cast<const Part*>(this + 1); }
    Part* parts() { return reinterpret_cast<Part*>(this + 1); }
};

// ---- quiet plans
//
// Most frames of a program only carry its running steps along: nothing starts,
// ends or stops. What such a frame does depends only on which parts are
// current (a sequence's part, a spawn's parts still busy), which changes only
// in the other frames. So for each such set of current parts the walk down
// to every step that changes the node is written down once, as a plan shared
// by the programs of the shape, and a quiet frame follows it: the arithmetic
// of updateComposite, in its order, with no dispatch on the tree. The plan is
// checked whole before anything changes: a frame in which some part would end
// goes through updateComposite as any other.
//
// Each composite on the way narrows the time it passes down alike: clamped to
// its duration, less where its current part began (a sequence: the lengths
// before it; a loop: its rounds so far, read from the state), which must stay
// short of the part's length, and not below zero. A spawn narrows by nothing.
struct QuietOp {
    double duration;     // the composite's
    double begin;        // a sequence's part's start (0 for the others)
    double roundLength;  // a loop's body's length, times its round (0 for the others)
    double length;       // the current part's: the time must stay below it
    uint16_t roundAt;    // where a loop's round lies in the state
    uint16_t ease;       // an ease's step + 1, whose curve then shapes the time (0: none)
    bool operator==(const QuietOp&) const = default;
};

struct QuietPlan {
    static constexpr int kMostChanges = 8, kMostDepth = 16;
    // For each step that changes the node (or waits), in updateTime's order:
    // the step, and where its narrowing ends in `ops` (it starts where the
    // last one's ended).
    std::vector<uint16_t> changes, ends;
    std::vector<QuietOp> ops;
    // How many of each step's first operations are the last one's first ones
    // (the same narrowing of the same time): done once for both.
    std::vector<uint8_t> shared;
    void findShared();
    bool operator==(const QuietPlan&) const = default;
};

struct QuietPlans {
    static constexpr size_t kMost = 64;  // past this many, a shape's frames take the long way
    std::vector<QuietPlan> plans;
    // Which plan (or none) each set of current parts seen so far follows:
    // the sets as the state tells them (Stepper::currentParts), one after another.
    std::vector<uint8_t> sets;
    std::vector<uint16_t> numbers;
    size_t lastFound = 0;
};

namespace programs {

using Kind = ActionProgram::Kind;
using Shape = ActionProgram::Shape;
using Part = Shape::Part;
using Point = ActionProgram::Point;

constexpr double kEps = TimedAction::kEpsilon;

// The state: the top's elapsed time, then a byte of flags a step (running,
// active, a spawn part's state above them; the first one's also says whether
// the top has been stepped), then each step's own values where its part says.
constexpr size_t kElapsedAt = 0, kFlagsAt = 8;
constexpr uint8_t kStepped = 0x40;
constexpr uint8_t kChanging = ActionProgram::kRunning | ActionProgram::kActive;

struct MoveState {
    Point from, last;
};
struct RotateState {
    float from, to;
};
struct ScaleState {
    Point from, to;
};

inline Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

inline double elapsedOf(const uint8_t* state) {
    double e;
    std::memcpy(&e, state + kElapsedAt, sizeof e);
    return e;
}

constexpr uint16_t kNoPlan = 0xffff;

// ---- stepping

// The time a composite passes down in a quiet frame (updateComposite's
// arithmetic), or false when the frame is not quiet.
[[gnu::always_inline]] inline bool narrow(const QuietOp& op, const Shape& shape,
                                          const uint8_t* state, double& time) {
    if (op.ease) [[unlikely]] {
        const Part& s = shape.parts()[op.ease - 1];
        double t = std::clamp(time / op.duration, 0.0, 1.0);
        time = s.ease.curve(s.ease.shape, t) * op.duration;
        return true;
    }
    time = std::clamp(time, 0.0, op.duration);
    uint64_t round;
    std::memcpy(&round, state + op.roundAt, sizeof round);
    double local = time - (op.begin + double(round) * op.roundLength);
    if (!(local + kEps < op.length)) return false;
    time = std::max(local, 0.0);
    return true;
}

class Stepper {
  public:
    Stepper(const Shape& shape, uint8_t* state, Node& node)
        : shape_(shape), parts_(shape.parts()), state_(state), node_(node) {}

    void start(int i);
    void stop(int i);
    [[gnu::always_inline]] void updateTime(int i, double time);
    // A frame at `time` that starts, ends and stops nothing, stepped along
    // the program's quiet plan; false, and nothing changed, for any other.
    bool quietFrame(double time);
    void change(int i, double time) { changeNode(i, time); }
    void forgetPlan() { setPlanNumber(0); }
    // The plan for the parts now current (see quietFrame), kNoPlan for none.
    uint16_t currentPlan() {
        if (planNumber() == 0) setPlanNumber(findPlan());
        return planNumber();
    }

  private:
    uint8_t& flags(int i) { return state_[kFlagsAt + size_t(i)]; }
    bool has(int i, uint8_t f) { return flags(i) & f; }
    void set(int i, uint8_t f, bool on) {
        flags(i) = on ? uint8_t(flags(i) | f) : uint8_t(flags(i) & ~f);
    }
    uint8_t partState(int i) { return uint8_t((flags(i) >> 4) & 3); }
    void setPartState(int i, uint8_t s) { flags(i) = uint8_t((flags(i) & 0xcf) | (s << 4)); }
    template <class T>
    T get(int i) {
        T v;
        std::memcpy(&v, state_ + parts_[i].at, sizeof v);
        return v;
    }
    template <class T>
    void put(int i, const T& v) {
        std::memcpy(state_ + parts_[i].at, &v, sizeof v);
    }

    void updateComposite(int i, double time);
    bool planQuiet(int i, QuietPlan& plan, std::vector<QuietOp>& path);
    bool planStep(int i, QuietPlan& plan, std::vector<QuietOp>& path);
    bool followPlan(const QuietPlan& plan, double time);
    uint16_t planNumber() {
        uint16_t n;
        std::memcpy(&n, state_ + shape_.planAt, sizeof n);
        return n;
    }
    void setPlanNumber(uint16_t n) { std::memcpy(state_ + shape_.planAt, &n, sizeof n); }
    static constexpr size_t kMostPlannedSteps = 64;
    size_t currentParts(uint8_t* out);
    uint16_t findPlan();
    [[gnu::always_inline]] void changeNode(int i, double time);
    void stopChainPart(int i);
    void stopParallelParts(int i);
    void stopLoopBody(int i);

    const Shape& shape_;
    const Part* parts_;
    uint8_t* state_;
    Node& node_;
};

// TimedAction::updateTime, then the action's own update, for a step of kind K
// whose changing values lie at `at`.
template <Kind K>
[[gnu::always_inline]] inline void changeAs(const Part& s, uint8_t* at, Node& node, double time) {
    float t = s.duration > 0 ? float(time / s.duration) : 1.0f;
    if constexpr (K == Kind::Move) {
        MoveState m;
        std::memcpy(&m, at, sizeof m);
        Vec2 from = m.from, last;
        if (s.flags & ActionProgram::kRelative) {
            from += node.position() - Vec2(m.last);
            last = from + Vec2(s.move) * t;
        } else {
            last = lerp(from, s.move, t);
        }
        m.from = from, m.last = last;
        std::memcpy(at, &m, sizeof m);
        node.setPosition(last);
    } else if constexpr (K == Kind::Rotate) {
        RotateState r;
        std::memcpy(&r, at, sizeof r);
        node.setRotation(std::lerp(r.from, r.to, t));
    } else if constexpr (K == Kind::Scale) {
        ScaleState c;
        std::memcpy(&c, at, sizeof c);
        Vec2 v = lerp(c.from, c.to, t);
        node.setScale(v.x, v.y);
    } else if constexpr (K == Kind::Fade) {
        float from;
        std::memcpy(&from, at, sizeof from);
        float o = std::clamp(std::lerp(from, s.fadeTo, t), 0.0f, 255.0f);
        node.setOpacity(uint8_t(std::lround(o)));
    }
}

inline void Stepper::changeNode(int i, double time) {
    const Part& s = parts_[i];
    uint8_t* at = state_ + s.at;
    switch (s.kind) {
        case Kind::Move:
            return changeAs<Kind::Move>(s, at, node_, time);
        case Kind::Rotate:
            return changeAs<Kind::Rotate>(s, at, node_, time);
        case Kind::Scale:
            return changeAs<Kind::Scale>(s, at, node_, time);
        case Kind::Fade:
            return changeAs<Kind::Fade>(s, at, node_, time);
        default:
            return;
    }
}

[[gnu::always_inline]] inline bool programDone(const Shape& shape, const uint8_t* state) {
    uint8_t flags = state[kFlagsAt];
    return !(flags & ActionProgram::kRunning) ||
           ((flags & kStepped) && elapsedOf(state) + kEps >= shape.parts()[0].duration);
}

}  // namespace programs
}  // namespace eng
