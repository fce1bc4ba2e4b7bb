/*
 * Holds the shared life cycle of actions: start sets the target, step adds up time and passes it
 * to updateTime, and a null target means the action is not running. It also tracks the memory span
 * of an action with its parts, and writes the common fields of the compact program form.
 */
#include "engine/action/Action.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace eng {

void Action::start(Node* target) {
    if (!target) log("action: started without a node; it does nothing");
    target_ = target;
    // The new number lets interrupted() notice a restart even when the target is the same node.
    ++run_;
}

void Action::stop() {
    target_ = nullptr;
}

void Action::cover(size_t bytes) {
    const char* self = reinterpret_cast<const char*>(this);
    coverRange(self, self + bytes);
}

void Action::cover(const Action& part) {
    coverRange(part.footprint_, part.footprint_ + part.footprintBytes_);
}

void Action::coverRange(const char* from, const char* to) {
    const char* lo = std::min(footprint_, from);
    const char* hi = std::max(footprint_ + footprintBytes_, to);
    // A span of 0 to 128 joined with a part at 200 to 328 becomes 0 to 328. A part at 3000 to 3128
    // would stretch it past 2048 bytes, so the old span stays.
    if (static_cast<size_t>(hi - lo) > kMostBytes) return;  // hi >= lo
    footprint_ = lo;
    footprintBytes_ = static_cast<uint32_t>(hi - lo);
}

TimedAction::TimedAction(double duration) : duration_(duration) {
    // NaN fails every comparison, so test for the good range rather than the bad one.
    if (!(duration >= 0)) {
        log("action: duration %g is not a time; using 0", duration);
        duration_ = 0;
    }
}

void TimedAction::start(Node* target) {
    Action::start(target);
    // A repeat starts the same object again, so the time of the previous run must go.
    elapsed_ = 0;
    stepped_ = false;
}

void TimedAction::step(float dt) {
    if (!target_) return;
    if (!(dt >= 0)) {
        log("action: step of %g s ignored", dt);
        dt = 0;
    }
    // A callback inside may make the node drop this action; finish the step first.
    Ref<TimedAction> keep;
    if (callsOut_) keep = Ref<TimedAction>(this);
    stepped_ = true;
    elapsed_ += dt;
    updateTime(elapsed_ + kEpsilon >= duration_ ? duration_ : elapsed_);
}

bool TimedAction::isDone() const {
    return !target_ || (stepped_ && elapsed_ + kEpsilon >= duration_);
}

void TimedAction::updateTime(double time) {
    // A zero duration goes straight to the end state, avoiding 0 / 0; an infinite one stays at
    // progress 0.
    update(duration_ > 0 ? float(time / duration_) : 1.0f);
}

void TimedAction::writeStep(ActionSteps& program, int at) const {
    writeCommon(program.at(at), ActionProgram::Kind::Wait);
}

void TimedAction::readStep(const ActionSteps& program, int at) {
    target_ = program.at(at).has(ActionProgram::kRunning) ? program.target() : nullptr;
}

void TimedAction::writeCommon(Step& step, ActionProgram::Kind kind) const {
    step.kind = kind;
    step.flags = target_ ? ActionProgram::kRunning : 0;
    step.partState = ActionProgram::kIdle;
    step.first = step.count = 0;
    step.duration = duration_;
}

}  // namespace eng
