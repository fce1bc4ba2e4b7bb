// Each function of the stepper is the object method of the same name
// (Interval.cpp, Composite.cpp, Action.cpp) applied to a step: the same
// comparisons, the same arithmetic in the same order, so a program and the
// objects move a node alike. Plain actions run no callbacks, so nothing can stop
// or restart them while a step runs: the objects' checks for that have no
// counterpart here.
#include "engine/action/ActionProgram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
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
    double duration;    // the composite's
    double begin;       // a sequence's part's start (0 for the others)
    double roundLength; // a loop's body's length, times its round (0 for the others)
    double length;      // the current part's: the time must stay below it
    uint16_t roundAt;   // where a loop's round lies in the state
    uint16_t ease;      // an ease's step + 1, whose curve then shapes the time (0: none)
    bool operator==(const QuietOp&) const = default;
};

struct QuietPlan {
    static constexpr int kMostChanges = 8, kMostDepth = 16;
    // For each step that changes the node (or waits), in updateTime's order:
    // the step, and where its narrowing ends in `ops` (it starts where the
    // last one's ended).
    std::vector<uint16_t> changes, ends;
    std::vector<QuietOp> ops;
    bool operator==(const QuietPlan&) const = default;
};

struct QuietPlans {
    static constexpr size_t kMost = 64;  // past this many, a shape's frames take the long way
    std::vector<QuietPlan> plans;
    // Which plan (or none) each set of current parts seen so far follows:
    // the sets as the state tells them (Stepper::currentParts), one after another.
    std::vector<uint8_t> sets;
    std::vector<uint16_t> numbers;
};

namespace {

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

Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

size_t alignUp(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

std::atomic<bool> programsOn{true}, denseOn{true};

// ---- shapes, shared

struct ShapeTable {
    std::mutex lock;  // actions may be dropped off the drawing thread
    std::unordered_multimap<uint64_t, Shape*> shapes;
};

ShapeTable& table() {
    static ShapeTable* t = new ShapeTable;  // programs may outlive static destruction
    return *t;
}

Shape* newShape(int steps) {
    size_t bytes = sizeof(Shape) + size_t(steps) * sizeof(Part);
    void* block = ::operator new(bytes);
    std::memset(block, 0, bytes);  // equal shapes compare equal byte for byte
    auto* s = static_cast<Shape*>(block);
    s->steps = uint16_t(steps);
    return s;
}

bool sameParts(const Shape& a, const Shape& b) {
    return a.steps == b.steps &&
           std::memcmp(a.parts(), b.parts(), size_t(a.steps) * sizeof(Part)) == 0;
}

// The shape equal to `fresh` already in use, or `fresh` itself; one reference taken.
const Shape* intern(Shape* fresh) {
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fresh->parts());
    static_assert(sizeof(Part) % sizeof(uint64_t) == 0);
    for (size_t i = 0, n = size_t(fresh->steps) * sizeof(Part); i < n; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
        h ^= h >> 29;
    }
    fresh->hash = h;
    ShapeTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    auto [from, to] = t.shapes.equal_range(h);
    for (auto it = from; it != to; ++it)
        if (sameParts(*it->second, *fresh)) {
            ++it->second->refs;
            ::operator delete(fresh);
            return it->second;
        }
    fresh->refs = 1;
    t.shapes.emplace(h, fresh);
    return fresh;
}

void releaseShape(const Shape* shape) {
    if (!shape) return;
    ShapeTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (--const_cast<Shape*>(shape)->refs != 0) return;
    auto [from, to] = t.shapes.equal_range(shape->hash);
    for (auto it = from; it != to; ++it)
        if (it->second == shape) {
            t.shapes.erase(it);
            break;
        }
    delete shape->plans;
    ::operator delete(const_cast<Shape*>(shape));
}

// Where each step's changing state goes, from byte `at` on; returns the end.
// The parts of a sequence run one at a time, so they share their room.
size_t layout(Shape& shape, int i, size_t at) {
    Part& p = shape.parts()[i];
    size_t size = 0, align = 4;
    switch (p.kind) {
        case Kind::Move:
            size = sizeof(MoveState);
            break;
        case Kind::Rotate:
            size = sizeof(RotateState);
            break;
        case Kind::Scale:
            size = sizeof(ScaleState);
            break;
        case Kind::Fade:
            size = sizeof(float);
            break;
        case Kind::Chain:
            size = sizeof(uint32_t);
            break;
        case Kind::Loop:
            size = sizeof(uint64_t), align = alignof(uint64_t);
            break;
        case Kind::Wait:
        case Kind::Parallel:
        case Kind::Ease:
            break;
    }
    at = alignUp(at, align);
    p.at = uint16_t(at);
    at += size;
    if (p.kind == Kind::Chain) {
        size_t end = at;
        for (int k = 0; k < p.count; ++k) end = std::max(end, layout(shape, p.first + k, at));
        return end;
    }
    for (int k = 0; k < p.count; ++k) at = layout(shape, p.first + k, at);
    return at;
}

// A program's plan number: 0 not yet looked for, kNoPlan none to be had.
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
    uint16_t planNumber();
    void setPlanNumber(uint16_t number);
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

void Stepper::start(int i) {
    const Part& s = parts_[i];
    switch (s.kind) {
        case Kind::Chain:
            stopChainPart(i);
            set(i, ActionProgram::kRunning, true);
            put<uint32_t>(i, 0);
            return;
        case Kind::Parallel:
            stopParallelParts(i);
            set(i, ActionProgram::kRunning, true);
            return;
        case Kind::Loop:
            stopLoopBody(i);
            set(i, ActionProgram::kRunning, true);
            put<uint64_t>(i, 0);
            return;
        case Kind::Move: {
            set(i, ActionProgram::kRunning, true);
            MoveState m;
            m.from = m.last = node_.position();
            put(i, m);
            return;
        }
        case Kind::Rotate: {
            set(i, ActionProgram::kRunning, true);
            RotateState r;
            r.from = node_.rotation();
            r.to = (s.flags & ActionProgram::kRelative) ? r.from + s.rotate : s.rotate;
            put(i, r);
            return;
        }
        case Kind::Scale: {
            set(i, ActionProgram::kRunning, true);
            Vec2 from{node_.scaleX(), node_.scaleY()}, value = s.scale;
            ScaleState c;
            c.from = from;
            c.to = (s.flags & ActionProgram::kRelative) ? Vec2(from.x * value.x, from.y * value.y)
                                                        : value;
            put(i, c);
            return;
        }
        case Kind::Fade:
            set(i, ActionProgram::kRunning, true);
            put<float>(i, node_.opacity());
            return;
        case Kind::Wait:
            set(i, ActionProgram::kRunning, true);
            return;
        case Kind::Ease:
            set(i, ActionProgram::kRunning, true);
            start(s.first);
            return;
    }
}

void Stepper::stop(int i) {
    Kind kind = parts_[i].kind;
    if (kind == Kind::Chain) stopChainPart(i);
    if (kind == Kind::Parallel) stopParallelParts(i);
    if (kind == Kind::Loop) stopLoopBody(i);
    if (kind == Kind::Ease) stop(parts_[i].first);
    set(i, ActionProgram::kRunning, false);
}

void Stepper::stopChainPart(int i) {
    if (!has(i, ActionProgram::kActive)) return;
    set(i, ActionProgram::kActive, false);
    stop(parts_[i].first + int(get<uint32_t>(i)));
}

void Stepper::stopParallelParts(int i) {
    const Part& s = parts_[i];
    for (int k = 0; k < s.count; ++k) {
        int part = s.first + k;
        if (partState(part) == ActionProgram::kBusy) stop(part);
        setPartState(part, ActionProgram::kIdle);
    }
}

void Stepper::stopLoopBody(int i) {
    if (!has(i, ActionProgram::kActive)) return;
    set(i, ActionProgram::kActive, false);
    stop(parts_[i].first);
}

// Composites step their parts through here: a part that changes the node is
// stepped in place, without a call.
inline void Stepper::updateTime(int i, double time) {
    if (!has(i, ActionProgram::kRunning)) return;
    if (parts_[i].kind < Kind::Chain)
        changeNode(i, time);
    else
        updateComposite(i, time);
}

void Stepper::updateComposite(int i, double time) {
    const Part& s = parts_[i];
    switch (s.kind) {
        case Kind::Chain: {
            time = std::clamp(time, 0.0, s.duration);
            while (get<uint32_t>(i) < s.count) {
                uint32_t index = get<uint32_t>(i);
                int part = s.first + int(index);
                // The part's start: the lengths before it, added up as they were made.
                double begin = 0;
                for (int k = 0; k < int(index); ++k) begin += parts_[s.first + k].duration;
                if (!has(i, ActionProgram::kActive)) {
                    start(part);
                    set(i, ActionProgram::kActive, true);
                }
                double local = time - begin;
                double length = parts_[part].duration;
                if (local + kEps < length) {
                    updateTime(part, std::max(local, 0.0));
                    return;
                }
                updateTime(part, length);
                set(i, ActionProgram::kActive, false);
                stop(part);
                put<uint32_t>(i, index + 1);
            }
            return;
        }
        case Kind::Parallel: {
            time = std::clamp(time, 0.0, s.duration);
            for (int k = 0; k < s.count; ++k) {
                int part = s.first + k;
                if (partState(part) == ActionProgram::kFinished) continue;
                if (partState(part) == ActionProgram::kIdle) {
                    start(part);
                    setPartState(part, ActionProgram::kBusy);
                }
                double length = parts_[part].duration;
                bool ends = time + kEps >= length;
                updateTime(part, ends ? length : time);
                if (ends) {
                    setPartState(part, ActionProgram::kFinished);
                    stop(part);
                }
            }
            return;
        }
        case Kind::Loop: {
            int body = s.first;
            double length = parts_[body].duration;
            bool endless = s.flags & ActionProgram::kEndless;
            if (std::isinf(length)) {
                if (!has(i, ActionProgram::kActive)) {
                    start(body);
                    set(i, ActionProgram::kActive, true);
                }
                updateTime(body, time);
                return;
            }
            if (length < kEps) {
                do {
                    if (!endless && get<uint64_t>(i) >= s.rounds) return;
                    start(body);
                    set(i, ActionProgram::kActive, true);
                    updateTime(body, 0);
                    set(i, ActionProgram::kActive, false);
                    stop(body);
                    put<uint64_t>(i, get<uint64_t>(i) + 1);
                } while (!endless);
                return;
            }
            time = std::clamp(time, 0.0, s.duration);
            while (endless || get<uint64_t>(i) < s.rounds) {
                if (!has(i, ActionProgram::kActive)) {
                    start(body);
                    set(i, ActionProgram::kActive, true);
                }
                uint64_t round = get<uint64_t>(i);
                double local = time - double(round) * length;
                if (local + kEps < length) {
                    updateTime(body, std::max(local, 0.0));
                    return;
                }
                updateTime(body, length);
                set(i, ActionProgram::kActive, false);
                stop(body);
                put<uint64_t>(i, round + 1);
            }
            return;
        }
        case Kind::Ease: {
            // Nothing to shape in an instant or an endless action.
            if (!(s.duration > 0) || std::isinf(s.duration)) {
                updateTime(s.first, time);
                return;
            }
            double t = std::clamp(time / s.duration, 0.0, 1.0);
            updateTime(s.first, s.ease.curve(s.ease.shape, t) * s.duration);
            return;
        }
        default:
            return;
    }
}

// Plans: planQuiet walks as updateComposite would in a quiet frame, writing
// down what it does; followPlan does it.

uint16_t Stepper::planNumber() {
    uint16_t n;
    std::memcpy(&n, state_ + shape_.planAt, sizeof n);
    return n;
}

void Stepper::setPlanNumber(uint16_t n) {
    std::memcpy(state_ + shape_.planAt, &n, sizeof n);
}

// A part below which nothing changes in a quiet frame still ends when the
// composites above it say: its way down is kept, for their checks.
bool Stepper::planQuiet(int i, QuietPlan& plan, std::vector<QuietOp>& path) {
    const size_t before = plan.changes.size();
    if (!planStep(i, plan, path)) return false;
    if (plan.changes.size() == before && !path.empty()) {
        if (plan.changes.size() == QuietPlan::kMostChanges) return false;
        plan.changes.push_back(uint16_t(i));  // changeNode leaves a composite alone
        plan.ops.insert(plan.ops.end(), path.begin(), path.end());
        plan.ends.push_back(uint16_t(plan.ops.size()));
    }
    return true;
}

bool Stepper::planStep(int i, QuietPlan& plan, std::vector<QuietOp>& path) {
    if (!has(i, ActionProgram::kRunning)) return true;
    const Part& s = parts_[i];
    QuietOp op{};
    op.duration = s.duration;
    // Narrows by `op` for the part `part` of `length`, then goes on down.
    auto down = [&](int part, double length) {
        if (path.size() == QuietPlan::kMostDepth) return false;
        op.length = length;
        path.push_back(op);
        bool quiet = planQuiet(part, plan, path);
        path.pop_back();
        return quiet;
    };
    switch (s.kind) {
        case Kind::Wait:  // changes nothing, but the way down checks when it ends
        case Kind::Move:
        case Kind::Rotate:
        case Kind::Scale:
        case Kind::Fade:
            if (plan.changes.size() == QuietPlan::kMostChanges) return false;
            plan.changes.push_back(uint16_t(i));
            plan.ops.insert(plan.ops.end(), path.begin(), path.end());
            plan.ends.push_back(uint16_t(plan.ops.size()));
            return true;
        case Kind::Chain: {
            uint32_t index = get<uint32_t>(i);
            if (index >= s.count) return true;
            if (!has(i, ActionProgram::kActive)) return false;
            int part = s.first + int(index);
            for (int k = 0; k < int(index); ++k) op.begin += parts_[s.first + k].duration;
            return down(part, parts_[part].duration);
        }
        case Kind::Parallel:
            for (int k = 0; k < s.count; ++k) {
                int part = s.first + k;
                uint8_t state = partState(part);
                if (state == ActionProgram::kFinished) continue;
                if (state == ActionProgram::kIdle || !down(part, parts_[part].duration))
                    return false;
            }
            return true;
        case Kind::Loop: {
            int body = s.first;
            double length = parts_[body].duration;
            if (std::isinf(length)) return has(i, ActionProgram::kActive) && planQuiet(body, plan, path);
            if (length < kEps) return false;
            // A loop that has run its rounds only changes in a frame that restarts it.
            if (!(s.flags & ActionProgram::kEndless) && get<uint64_t>(i) >= s.rounds) return true;
            if (!has(i, ActionProgram::kActive)) return false;
            op.roundLength = length;
            op.roundAt = s.at;
            return down(body, length);
        }
        case Kind::Ease:
            if (!(s.duration > 0) || std::isinf(s.duration)) return planQuiet(s.first, plan, path);
            // The eased time is not narrowed: it may leave the part's bounds.
            op.ease = uint16_t(i + 1);
            op.length = std::numeric_limits<double>::infinity();
            op.begin = 0;
            if (path.size() == QuietPlan::kMostDepth) return false;
            path.push_back(op);
            {
                bool quiet = planQuiet(s.first, plan, path);
                path.pop_back();
                return quiet;
            }
    }
    return false;
}

bool Stepper::followPlan(const QuietPlan& plan, double top) {
    double times[QuietPlan::kMostChanges];
    const QuietOp* op = plan.ops.data();
    for (size_t k = 0; k < plan.changes.size(); ++k) {
        double time = top;
        for (const QuietOp* end = plan.ops.data() + plan.ends[k]; op != end; ++op)
            if (!narrow(*op, shape_, state_, time)) return false;
        times[k] = time;
    }
    for (size_t k = 0; k < plan.changes.size(); ++k) changeNode(plan.changes[k], times[k]);
    return true;
}

// What decides a quiet frame's walk, as bytes: each step's flags (running,
// active, a spawn part's state), a sequence's current part, and whether a
// counted loop has run its rounds.
size_t Stepper::currentParts(uint8_t* out) {
    size_t n = 0;
    for (int i = 0; i < shape_.steps; ++i) {
        out[n++] = flags(i);
        if (parts_[i].kind == Kind::Chain) {
            uint32_t index = get<uint32_t>(i);
            std::memcpy(out + n, &index, sizeof index);
            n += sizeof index;
        } else if (parts_[i].kind == Kind::Loop && !(parts_[i].flags & ActionProgram::kEndless)) {
            out[n++] = get<uint64_t>(i) >= parts_[i].rounds;
        }
    }
    return n;
}

// The plan for the parts now current, made the first time a program of the
// shape has them; kNoPlan when a quiet frame cannot be planned for them.
uint16_t Stepper::findPlan() {
    if (shape_.steps > int(kMostPlannedSteps)) return kNoPlan;
    uint8_t set[kMostPlannedSteps * (1 + sizeof(uint32_t))];
    const size_t bytes = currentParts(set);
    auto& shape = const_cast<Shape&>(shape_);
    if (!shape.plans) shape.plans = new QuietPlans;
    QuietPlans& known = *shape.plans;
    for (size_t k = 0; k < known.numbers.size(); ++k)
        if (std::memcmp(known.sets.data() + k * bytes, set, bytes) == 0) return known.numbers[k];
    uint16_t number = kNoPlan;
    QuietPlan plan;
    std::vector<QuietOp> path;
    if (planQuiet(0, plan, path)) {
        std::vector<QuietPlan>& all = known.plans;
        auto same = std::find(all.begin(), all.end(), plan);
        if (same != all.end()) {
            number = uint16_t(same - all.begin() + 1);
        } else if (all.size() < QuietPlans::kMost) {
            all.push_back(std::move(plan));
            number = uint16_t(all.size());
        }
    }
    if (known.numbers.size() < QuietPlans::kMost * 4) {
        known.sets.insert(known.sets.end(), set, set + bytes);
        known.numbers.push_back(number);
    }
    return number;
}

bool Stepper::quietFrame(double time) {
    uint16_t number = planNumber();
    if (number == 0) number = findPlan();
    if (number != kNoPlan && followPlan(shape_.plans->plans[number - 1], time)) {
        setPlanNumber(number);
        return true;
    }
    // The long way may make other parts current.
    setPlanNumber(0);
    return false;
}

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

// A step's changing values into the state.
void writeValues(uint8_t* state, const Part& p, const ActionProgram::Step& s) {
    uint8_t* at = state + p.at;
    switch (s.kind) {
        case Kind::Move: {
            MoveState m{s.move.from, s.move.last};
            std::memcpy(at, &m, sizeof m);
            break;
        }
        case Kind::Rotate: {
            RotateState r{s.rotate.from, s.rotate.to};
            std::memcpy(at, &r, sizeof r);
            break;
        }
        case Kind::Scale: {
            ScaleState c{s.scale.from, s.scale.to};
            std::memcpy(at, &c, sizeof c);
            break;
        }
        case Kind::Fade:
            std::memcpy(at, &s.fade.from, sizeof(float));
            break;
        case Kind::Chain:
            std::memcpy(at, &s.chain.index, sizeof(uint32_t));
            break;
        case Kind::Loop:
            std::memcpy(at, &s.loop.round, sizeof(uint64_t));
            break;
        default:
            break;
    }
}

// The same for step i and every step under it.
void writeTree(uint8_t* state, const Shape& shape, const ActionSteps& steps, int i) {
    const ActionProgram::Step& s = steps.at(i);
    writeValues(state, shape.parts()[i], s);
    for (int k = 0; k < s.count; ++k) writeTree(state, shape, steps, s.first + k);
}

double elapsedOf(const uint8_t* state) {
    double e;
    std::memcpy(&e, state + kElapsedAt, sizeof e);
    return e;
}

}  // namespace

// ---- on and off

bool ActionProgram::enabled() {
    return programsOn.load(std::memory_order_relaxed);
}

void ActionProgram::setEnabled(bool on) {
    programsOn.store(on, std::memory_order_relaxed);
}

bool ActionProgram::denseEnabled() {
    return denseOn.load(std::memory_order_relaxed);
}

void ActionProgram::setDenseEnabled(bool on) {
    denseOn.store(on, std::memory_order_relaxed);
}

// ---- making and handing back

int ActionSteps::reserve(int n) {
    if (size() + n > capacity_) return -1;
    int first = size();
    steps_.resize(size_t(first + n));
    return first;
}

ActionProgram* ActionProgram::make(const TimedAction& top, Node* target) {
    if (!target || !top.target_) return nullptr;
    int n = top.stepCount();
    if (n <= 0 || n > 0xff0) return nullptr;  // the state's offsets are 16-bit
    ActionSteps steps(target, n);
    steps.reserve(1);
    top.writeStep(steps, 0);
    if (steps.size() != n) return nullptr;

    Shape* fresh = newShape(n);
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        Part& p = fresh->parts()[i];
        p.kind = s.kind;
        p.flags = uint8_t(s.flags & (kRelative | kEndless));
        p.first = s.first, p.count = s.count;
        p.duration = s.duration;
        switch (s.kind) {
            case Kind::Move:
                p.move = s.move.value;
                break;
            case Kind::Rotate:
                p.rotate = s.rotate.value;
                break;
            case Kind::Scale:
                p.scale = s.scale.value;
                break;
            case Kind::Fade:
                p.fadeTo = s.fade.to;
                break;
            case Kind::Loop:
                p.rounds = s.loop.rounds;
                break;
            case Kind::Ease:
                p.ease.shape = s.ease.shape, p.ease.curve = s.ease.curve;
                break;
            default:
                break;
        }
    }
    size_t end = layout(*fresh, 0, kFlagsAt + size_t(n));
    if (end > 0xffff) {
        ::operator delete(fresh);
        return nullptr;
    }
    end = alignUp(end, alignof(uint16_t));
    fresh->planAt = uint16_t(end);
    end += sizeof(uint16_t);
    if (end > 0xffff) {
        ::operator delete(fresh);
        return nullptr;
    }
    fresh->stateBytes = uint16_t(alignUp(end, alignof(double)));
    const Shape* shape = intern(fresh);

    ActionProgram* p = allocate(const_cast<TimedAction*>(&top), target, shape);
    uint8_t* state = p->state();
    std::memcpy(state + kElapsedAt, &top.elapsed_, sizeof(double));
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        state[kFlagsAt + size_t(i)] = uint8_t((s.flags & kChanging) | ((s.partState & 3) << 4));
        writeValues(state, shape->parts()[i], s);
    }
    // A sequence's parts share their room: the values kept are those of the
    // current one and what is under it (the others start afresh before they
    // run again). Outer sequences come first, so inner ones have the last word.
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        if (s.kind == Kind::Chain && s.has(kActive) && s.chain.index < s.count)
            writeTree(state, *shape, steps, s.first + int(s.chain.index));
    }
    if (top.stepped_) state[kFlagsAt] |= kStepped;
    return p;
}

void ActionProgram::handBack(TimedAction& top, Node* target, const Shape* shape,
                             const uint8_t* state) {
    const int n = shape->steps;
    const Part* parts = shape->parts();
    ActionSteps steps(target, n);
    steps.reserve(n);
    for (int i = 0; i < n; ++i) {
        const Part& p = parts[i];
        Step& s = steps.at(i);
        uint8_t f = state[kFlagsAt + size_t(i)];
        s.kind = p.kind;
        s.flags = uint8_t(p.flags | (f & kChanging));
        s.partState = uint8_t((f >> 4) & 3);
        s.first = p.first, s.count = p.count;
        s.duration = p.duration;
        const uint8_t* at = state + p.at;
        switch (p.kind) {
            case Kind::Move: {
                MoveState m;
                std::memcpy(&m, at, sizeof m);
                s.move.from = m.from, s.move.last = m.last, s.move.value = p.move;
                break;
            }
            case Kind::Rotate: {
                RotateState r;
                std::memcpy(&r, at, sizeof r);
                s.rotate.value = p.rotate, s.rotate.from = r.from, s.rotate.to = r.to;
                break;
            }
            case Kind::Scale: {
                ScaleState c;
                std::memcpy(&c, at, sizeof c);
                s.scale.value = p.scale, s.scale.from = c.from, s.scale.to = c.to;
                break;
            }
            case Kind::Fade:
                std::memcpy(&s.fade.from, at, sizeof(float));
                s.fade.to = p.fadeTo;
                break;
            case Kind::Chain:
                std::memcpy(&s.chain.index, at, sizeof(uint32_t));
                break;
            case Kind::Loop:
                s.loop.rounds = p.rounds;
                std::memcpy(&s.loop.round, at, sizeof(uint64_t));
                break;
            case Kind::Ease:
                s.ease.shape = p.ease.shape, s.ease.curve = p.ease.curve;
                break;
            default:
                break;
        }
    }
    // The objects form the same tree as the steps: each reads its own.
    top.readStep(steps, 0);
    top.elapsed_ = elapsedOf(state);
    top.stepped_ = (state[kFlagsAt] & kStepped) != 0;
    releaseShape(shape);
}

void ActionProgram::handBack(ActionProgram* p) {
    if (!p) return;
    handBack(*p->top_, p->target_, p->shape_, p->state());
    free(p);
}

ActionProgram* ActionProgram::allocate(TimedAction* top, Node* target, const Shape* shape) {
    size_t bytes = sizeof(ActionProgram) + shape->stateBytes;
    void* block = actionMemory::take(bytes);
    std::memset(block, 0, bytes);
    return new (block) ActionProgram(top, target, shape, shape->stateBytes);
}

void ActionProgram::free(ActionProgram* p) {
    size_t bytes = sizeof(ActionProgram) + p->stateBytes_;
    p->~ActionProgram();
    actionMemory::give(p, bytes);
}

void ActionProgram::letGo(const Shape* shape) {
    releaseShape(shape);
}

const ActionProgram::Shape* ActionProgram::moveOut(ActionProgram* p, uint8_t* bytes) {
    const Shape* shape = p->shape_;
    std::memcpy(bytes, p->state(), p->stateBytes_);
    free(p);
    return shape;
}

ActionProgram* ActionProgram::moveIn(TimedAction& top, Node* target, const Shape* shape,
                                     const uint8_t* state) {
    ActionProgram* p = allocate(&top, target, shape);
    std::memcpy(p->state(), state, shape->stateBytes);
    return p;
}

// ---- TimedAction::step, isDone

bool ActionProgram::run(const Shape& shape, uint8_t* state, Node& target, float dt) {
    return runOnce(shape, state, target, dt, true);
}

// run(), or (`quiet` false) for a frame already found not to be quiet.
bool ActionProgram::runOnce(const Shape& shape, uint8_t* state, Node& target, float dt,
                            bool quiet) {
    const Part& top = shape.parts()[0];
    uint8_t& flags = state[kFlagsAt];
    if (flags & kRunning) {
        if (!(dt >= 0)) {
            log("action: step of %g s ignored", dt);
            dt = 0;
        }
        flags |= kStepped;
        double elapsed = elapsedOf(state) + dt;
        std::memcpy(state + kElapsedAt, &elapsed, sizeof elapsed);
        double time = elapsed + kEps >= top.duration ? top.duration : elapsed;
        Stepper stepper(shape, state, target);
        if (!quiet || !stepper.quietFrame(time)) {
            stepper.updateTime(0, time);
            stepper.forgetPlan();  // the long way may make other parts current
        }
    }
    return done(shape, state);
}

[[gnu::always_inline]] inline bool programDone(const Shape& shape, const uint8_t* state) {
    uint8_t flags = state[kFlagsAt];
    return !(flags & ActionProgram::kRunning) ||
           ((flags & kStepped) && elapsedOf(state) + kEps >= shape.parts()[0].duration);
}

// Programs of one shape on the same plan, stepped side by side: each
// operation of the plan is taken for all of them before the next, so the
// work of one program does not wait on the last. Each program's arithmetic is
// run()'s; its node changes only once its frame is known to be quiet, in
// run()'s order, and a program whose frame is not goes through run() whole.
void ActionProgram::runMany(const Shape& shape, uint8_t* const* states, Node* const* nodes,
                            int count, float dt, bool* finished) {
    const QuietPlan* plan = nullptr;
    uint16_t number = 0;
    if (count > kMostSideBySide || !(dt >= 0) || !shape.plans) {
        for (int p = 0; p < count; ++p) finished[p] = run(shape, states[p], *nodes[p], dt);
        return;
    }
    const Part& top = shape.parts()[0];
    double time[kMostSideBySide], changeTime[QuietPlan::kMostChanges][kMostSideBySide];
    bool quiet[kMostSideBySide];
    bool planned[kMostSideBySide];
    for (int p = 0; p < count; ++p) {
        time[p] = 0;
        quiet[p] = planned[p] = false;
        if (!(states[p][kFlagsAt] & kRunning)) continue;
        uint16_t n = Stepper(shape, states[p], *nodes[p]).currentPlan();
        quiet[p] = planned[p] = n != kNoPlan && (number == 0 || n == number);
        if (!quiet[p]) continue;
        number = n;
        double elapsed = elapsedOf(states[p]) + dt;
        time[p] = elapsed + kEps >= top.duration ? top.duration : elapsed;
    }
    if (number) plan = &shape.plans->plans[number - 1];
    const size_t changes = plan ? plan->changes.size() : 0;
    const QuietOp* op = plan ? plan->ops.data() : nullptr;
    for (size_t k = 0; k < changes; ++k) {
        double* at = changeTime[k];
        const double* from = time;  // then `at`, once the first operation has written it
        for (const QuietOp* end = plan->ops.data() + plan->ends[k]; op != end; ++op, from = at) {
            const double duration = op->duration, begin = op->begin, length = op->length;
            if (op->ease) {
                for (int p = 0; p < count; ++p) {
                    at[p] = from[p];
                    if (quiet[p]) quiet[p] = narrow(*op, shape, states[p], at[p]);
                }
                continue;
            }
            if (op->roundLength != 0) {
                // A loop's: narrow()'s arithmetic, less adding its rounds to no start.
                const double roundLength = op->roundLength;
                for (int p = 0; p < count; ++p) {
                    uint64_t round;
                    std::memcpy(&round, states[p] + op->roundAt, sizeof round);
                    double local = std::clamp(from[p], 0.0, duration) - double(round) * roundLength;
                    quiet[p] &= local + kEps < length;
                    at[p] = std::max(local, 0.0);
                }
                continue;
            }
            // A sequence's or a spawn's: narrow()'s arithmetic, less adding no rounds.
            for (int p = 0; p < count; ++p) {
                double local = std::clamp(from[p], 0.0, duration) - begin;
                quiet[p] &= local + kEps < length;
                at[p] = std::max(local, 0.0);
            }
        }
        if (from == time)
            for (int p = 0; p < count; ++p) at[p] = time[p];
    }
    for (int p = 0; p < count; ++p) {
        uint8_t* state = states[p];
        if (plan && quiet[p]) {
            state[kFlagsAt] |= kStepped;
            double elapsed = elapsedOf(state) + dt;
            std::memcpy(state + kElapsedAt, &elapsed, sizeof elapsed);
            finished[p] = programDone(shape, state);  // the changes below leave these alone
        }
    }
    // Each program's changes in run()'s order; one change of all before the next.
    const Part* parts = shape.parts();
    for (size_t k = 0; k < changes; ++k) {
        const Part& s = parts[plan->changes[k]];
        const double* at = changeTime[k];
        auto each = [&]<Kind K>() {
            for (int p = 0; p < count; ++p)
                if (quiet[p]) changeAs<K>(s, states[p] + s.at, *nodes[p], at[p]);
        };
        switch (s.kind) {
            case Kind::Move:
                each.template operator()<Kind::Move>();
                break;
            case Kind::Rotate:
                each.template operator()<Kind::Rotate>();
                break;
            case Kind::Scale:
                each.template operator()<Kind::Scale>();
                break;
            case Kind::Fade:
                each.template operator()<Kind::Fade>();
                break;
            default:
                break;
        }
    }
    // The others the long way; those whose plan found the frame not quiet need not try it again.
    for (int p = 0; p < count; ++p)
        if (!plan || !quiet[p])
            finished[p] = runOnce(shape, states[p], *nodes[p], dt, !(plan && planned[p]));
}

bool ActionProgram::done(const Shape& shape, const uint8_t* state) {
    return programDone(shape, state);
}

}  // namespace eng
