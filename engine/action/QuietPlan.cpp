// Quiet plans (ProgramStepper.h): planQuiet walks as updateComposite would
// in a quiet frame, writing down what it does; followPlan does it; runMany
// does it for the programs of one shape side by side.
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/action/ProgramStepper.h"

namespace eng {

using namespace programs;

void QuietPlan::findShared() {
    shared.assign(changes.size(), 0);
    size_t start = 0, lastStart = 0, lastLength = 0;
    for (size_t k = 0; k < changes.size(); ++k) {
        size_t length = ends[k] - start, same = 0;
        while (same < length && same < lastLength && ops[start + same] == ops[lastStart + same])
            ++same;
        shared[k] = uint8_t(same);
        lastStart = start, lastLength = length;
        start = ends[k];
    }
}

namespace programs {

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
            if (std::isinf(length))
                return has(i, ActionProgram::kActive) && planQuiet(body, plan, path);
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
    // Programs of a shape mostly come to the same parts together: the set
    // last found is tried first.
    const size_t seen = known.numbers.size();
    for (size_t j = 0; j < seen; ++j) {
        size_t k = (known.lastFound + j) % seen;
        if (std::memcmp(known.sets.data() + k * bytes, set, bytes) == 0) {
            known.lastFound = k;
            return known.numbers[k];
        }
    }
    uint16_t number = kNoPlan;
    QuietPlan plan;
    std::vector<QuietOp> path;
    if (planQuiet(0, plan, path)) {
        plan.findShared();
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

}  // namespace programs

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
    double time[kMostSideBySide];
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
    // Each operation done keeps its times for the steps further on (past
    // this many, each program follows the plan on its own).
    constexpr size_t kMostOps = 32;
    if (plan && plan->ops.size() > kMostOps) {
        for (int p = 0; p < count; ++p) finished[p] = run(shape, states[p], *nodes[p], dt);
        return;
    }
    const size_t changes = plan ? plan->changes.size() : 0;
    // The first operations a step shares with the last one are not done again.
    double done[kMostOps][kMostSideBySide];
    const double* level[QuietPlan::kMostDepth];  // the current step's, by depth
    const double* changeTime[QuietPlan::kMostChanges];
    size_t used = 0;
    size_t start = 0;
    for (size_t k = 0; k < changes; ++k) {
        const size_t length = plan->ends[k] - start;
        size_t d = plan->shared[k];
        const double* from = d ? level[d - 1] : time;
        for (; d < length; ++d) {
            const QuietOp* op = plan->ops.data() + start + d;
            double* at = done[used++];
            level[d] = at;
            const double duration = op->duration, begin = op->begin, oplength = op->length;
            if (op->ease) {
                for (int p = 0; p < count; ++p) {
                    at[p] = from[p];
                    if (quiet[p]) quiet[p] = narrow(*op, shape, states[p], at[p]);
                }
            } else if (op->roundLength != 0) {
                // A loop's: narrow()'s arithmetic, less adding its rounds to no start.
                const double roundLength = op->roundLength;
                for (int p = 0; p < count; ++p) {
                    uint64_t round;
                    std::memcpy(&round, states[p] + op->roundAt, sizeof round);
                    double local = std::clamp(from[p], 0.0, duration) - double(round) * roundLength;
                    quiet[p] &= local + kEps < oplength;
                    at[p] = std::max(local, 0.0);
                }
            } else {
                // A sequence's or a spawn's: narrow()'s arithmetic, less adding no rounds.
                for (int p = 0; p < count; ++p) {
                    double local = std::clamp(from[p], 0.0, duration) - begin;
                    quiet[p] &= local + kEps < oplength;
                    at[p] = std::max(local, 0.0);
                }
            }
            from = at;
        }
        changeTime[k] = from;
        start = plan->ends[k];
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

}  // namespace eng
