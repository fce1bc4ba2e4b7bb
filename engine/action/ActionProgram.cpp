// Each function here is the object method of the same name (Interval.cpp,
// Composite.cpp, Action.cpp) applied to a step: the same comparisons, the same
// arithmetic in the same order, so a program and the objects move a node alike.
// Plain actions run no callbacks, so nothing can stop or restart them while a
// step runs: the objects' checks for that have no counterpart here.
#include "engine/action/ActionProgram.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

#include "engine/action/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

namespace {

constexpr double kEps = TimedAction::kEpsilon;

// std::lerp gives exactly b at t = 1, so a finished change lands on its target without rounding,
// and it extrapolates when an ease passes t outside 0..1.
Vec2 lerp(Vec2 a, Vec2 b, float t) {
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

// The steps lie right behind the header in the same block. make and release must both size it
// here, because give picks the free list from the byte count.
size_t blockBytes(int steps) {
    return sizeof(ActionProgram) + size_t(steps) * sizeof(ActionProgram::Step);
}

std::atomic<bool> programsOn{true};

}  // namespace

bool ActionProgram::enabled() {
    return programsOn.load(std::memory_order_relaxed);
}

void ActionProgram::setEnabled(bool on) {
    programsOn.store(on, std::memory_order_relaxed);
}

ActionProgram* ActionProgram::make(const TimedAction& top, Node* target) {
    if (!target || !top.target_) return nullptr;
    int n = top.stepCount();
    // stepCount gives -1 for an action that can't be a program. The upper limit comes from the
    // 16-bit capacity_, first and count.
    if (n <= 0 || n > 0xffff) return nullptr;
    void* block = actionMemory::take(blockBytes(n));
    auto* p = new (block) ActionProgram(const_cast<TimedAction*>(&top), target, n);
    p->elapsed_ = top.elapsed_;
    p->stepped_ = top.stepped_;
    // Step 0 must be taken before the top writes itself, so that the steps a composite reserves
    // for its parts begin at 1. A sequence of two moves needs 3 steps: 0 for itself, 1 and 2 for
    // the moves.
    p->reserve(1);
    top.writeStep(*p, 0);
    return p;
}

int ActionProgram::reserve(int n) {
    if (used_ + n > capacity_) return -1;
    int first = used_;
    used_ = uint16_t(used_ + n);
    return first;
}

// p must not be used afterwards. The objects are read back before release frees the steps, and
// top_ is a plain pointer, so the action must still be alive here.
void ActionProgram::handBack(ActionProgram* p) {
    if (!p) return;
    // The objects form the same tree as the steps: each reads its own.
    TimedAction& top = *p->top_;
    top.readStep(*p, 0);
    top.elapsed_ = p->elapsed_;
    top.stepped_ = p->stepped_;
    release(p);
}

void ActionProgram::release(ActionProgram* p) {
    // Taken first, since capacity_ is part of the object destroyed on the next line.
    size_t bytes = blockBytes(p->capacity_);
    p->~ActionProgram();
    actionMemory::give(p, bytes);
}

// ---- TimedAction::step, isDone

bool ActionProgram::step(float dt) {
    Step& top = at(0);
    if (top.has(kRunning)) {
        if (!(dt >= 0)) {
            log("action: step of %g s ignored", dt);
            dt = 0;
        }
        stepped_ = true;
        elapsed_ += dt;
        updateTime(0, elapsed_ + kEps >= top.duration ? top.duration : elapsed_);
    }
    return isDone();
}

bool ActionProgram::isDone() const {
    const Step& top = at(0);
    return !top.has(kRunning) || (stepped_ && elapsed_ + kEps >= top.duration);
}

// ---- start and stop

void ActionProgram::start(int i) {
    // Composites stop whatever an earlier run left active but do not start their parts:
    // updateComposite does that when it reaches them, so each part reads the node as it is then.
    // An ease starts its inner action at once.
    Step& s = at(i);
    Node& node = *target_;
    switch (s.kind) {
        case Kind::Chain:
            stopChainPart(s);
            s.set(kRunning, true);
            s.chain.index = 0;
            return;
        case Kind::Parallel:
            stopParallelParts(s);
            s.set(kRunning, true);
            return;
        case Kind::Loop:
            stopLoopBody(s);
            s.set(kRunning, true);
            s.loop.round = 0;
            return;
        case Kind::Move:
            s.set(kRunning, true);
            // last equals the current position, so the first relative update finds no outside
            // movement to add.
            s.move.from = s.move.last = node.position();
            return;
        case Kind::Rotate:
            s.set(kRunning, true);
            s.rotate.from = node.rotation();
            // No wrapping at 360: a relative 90 from 350 aims at 440 and so keeps turning the same
            // way.
            s.rotate.to = s.has(kRelative) ? s.rotate.from + s.rotate.value : s.rotate.value;
            return;
        case Kind::Scale: {
            s.set(kRunning, true);
            Vec2 from{node.scaleX(), node.scaleY()}, value = s.scale.value;
            s.scale.from = from;
            // Relative scales multiply: 0.5 by a value of 2 aims at 1.
            s.scale.to = s.has(kRelative) ? Vec2(from.x * value.x, from.y * value.y) : value;
            return;
        }
        case Kind::Fade:
            s.set(kRunning, true);
            s.fade.from = node.opacity();
            return;
        case Kind::Wait:
            s.set(kRunning, true);
            return;
        case Kind::Ease:
            s.set(kRunning, true);
            start(s.first);
            return;
    }
}

void ActionProgram::stop(int i) {
    Step& s = at(i);
    if (s.kind == Kind::Chain) stopChainPart(s);
    if (s.kind == Kind::Parallel) stopParallelParts(s);
    if (s.kind == Kind::Loop) stopLoopBody(s);
    if (s.kind == Kind::Ease) stop(s.first);
    s.set(kRunning, false);
}

// Only the part at chain.index can be active, as earlier ones were stopped when they ended. Does
// nothing when no part is active, so start may call it on a fresh step.
void ActionProgram::stopChainPart(Step& s) {
    if (!s.has(kActive)) return;
    s.set(kActive, false);
    stop(s.first + int(s.chain.index));
}

// Finished parts were already stopped, so only busy ones are stopped here, but all go back to
// idle; otherwise a restart would skip the finished ones.
void ActionProgram::stopParallelParts(Step& s) {
    for (int k = 0; k < s.count; ++k) {
        Step& part = at(s.first + k);
        if (part.partState == kBusy) stop(s.first + k);
        part.partState = kIdle;
    }
}

void ActionProgram::stopLoopBody(Step& s) {
    if (!s.has(kActive)) return;
    s.set(kActive, false);
    stop(s.first);
}

// ---- updateTime and update

// Composites step their parts through here: a part that changes the node is
// stepped in place, without a call.
inline void ActionProgram::updateTime(int i, double time) {
    Step& s = at(i);
    if (!s.has(kRunning)) return;
    // Relies on the order of Kind: the kinds before Chain change the node themselves, the rest
    // drive parts. A new kind must go on the matching side.
    if (s.kind < Kind::Chain)
        changeNode(s, time);
    else
        updateComposite(s, time);
}

void ActionProgram::updateComposite(Step& s, double time) {
    switch (s.kind) {
        case Kind::Chain: {
            // An ease around this one may pass seconds outside its length.
            time = std::clamp(time, 0.0, s.duration);
            // One call may finish several parts. With parts of 0.3 and 0.5 s and time 0.4, the
            // first gets its full 0.3 and is stopped, then the second starts and gets 0.1.
            while (s.chain.index < s.count) {
                int part = s.first + int(s.chain.index);
                // The part's start: the lengths before it, added up as they were made.
                double begin = 0;
                for (int k = 0; k < int(s.chain.index); ++k) begin += at(s.first + k).duration;
                if (!s.has(kActive)) {
                    start(part);
                    s.set(kActive, true);
                }
                double local = time - begin;
                double length = at(part).duration;
                if (local + kEps < length) {
                    // local can fall below 0, because a part counts as ended up to kEps early and
                    // an ease may run backwards. The index never goes back, so the current part
                    // then waits at its start.
                    updateTime(part, std::max(local, 0.0));
                    return;
                }
                updateTime(part, length);
                s.set(kActive, false);
                stop(part);
                ++s.chain.index;
            }
            return;
        }
        case Kind::Parallel: {
            time = std::clamp(time, 0.0, s.duration);
            // With parts of 0.2 and 0.5 s and time 0.3, the first gets 0.2 and is finished, the
            // second gets 0.3. Finished parts are skipped from then on, so they no longer
            // overwrite the node.
            for (int k = 0; k < s.count; ++k) {
                int part = s.first + k;
                Step& p = at(part);
                if (p.partState == kFinished) continue;
                if (p.partState == kIdle) {
                    start(part);
                    p.partState = kBusy;
                }
                bool ends = time + kEps >= p.duration;
                updateTime(part, ends ? p.duration : time);
                if (ends) {
                    p.partState = kFinished;
                    stop(part);
                }
            }
            return;
        }
        case Kind::Loop: {
            int body = s.first;
            double length = at(body).duration;
            bool endless = s.has(kEndless);
            // A body without end has no rounds to count, and the arithmetic below would turn 0
            // rounds times infinity into NaN.
            if (std::isinf(length)) {
                if (!s.has(kActive)) {
                    start(body);
                    s.set(kActive, true);
                }
                updateTime(body, time);
                return;
            }
            // Time cannot tell rounds of no length apart. A finite loop runs all its remaining
            // rounds in this call; an endless one runs a single round, or it would never return.
            if (length < kEps) {
                do {
                    if (!endless && s.loop.round >= s.loop.rounds) return;
                    start(body);
                    s.set(kActive, true);
                    updateTime(body, 0);
                    s.set(kActive, false);
                    stop(body);
                    ++s.loop.round;
                } while (!endless);
                return;
            }
            time = std::clamp(time, 0.0, s.duration);
            // Each round passed is played to its end, so relative changes add up in full. For a
            // 0.5 s body at time 1.2 from round 0, rounds 0 and 1 get 0.5 each and round 2 gets
            // 0.2.
            while (endless || s.loop.round < s.loop.rounds) {
                if (!s.has(kActive)) {
                    start(body);
                    s.set(kActive, true);
                }
                // Multiplied afresh from the round count, so rounding errors do not pile up over
                // many rounds.
                double local = time - double(s.loop.round) * length;
                if (local + kEps < length) {
                    updateTime(body, std::max(local, 0.0));
                    return;
                }
                updateTime(body, length);
                s.set(kActive, false);
                stop(body);
                ++s.loop.round;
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
            // The curve's result goes back to seconds: at 1 s of 2, a curve value of 0.25 gives
            // the inner action 0.5 s. Only the input is clamped, so a curve may overshoot. The
            // inner action is stopped together with the ease, not here.
            updateTime(s.first, s.ease.curve(s.ease.shape, t) * s.duration);
            return;
        }
        default:
            return;
    }
}

// TimedAction::updateTime, then the action's own update.
inline void ActionProgram::changeNode(Step& s, double time) {
    float t = s.duration > 0 ? float(time / s.duration) : 1.0f;
    Node& node = *target_;
    switch (s.kind) {
        case Kind::Move: {
            Vec2 from = s.move.from, last;
            if (s.has(kRelative)) {
                // Whatever moved the node since the last update shifts the start. From x = 0 by
                // 100, the node was left at 50 and is found at 60: from becomes 10, and t = 0.6
                // puts it at 70. Both from and last must be stored for the next update.
                from += node.position() - Vec2(s.move.last);
                last = from + Vec2(s.move.value) * t;
            } else {
                last = lerp(from, s.move.value, t);
            }
            s.move.from = from, s.move.last = last;
            node.setPosition(last);
            return;
        }
        case Kind::Rotate:
            node.setRotation(std::lerp(s.rotate.from, s.rotate.to, t));
            return;
        case Kind::Scale: {
            Vec2 v = lerp(s.scale.from, s.scale.to, t);
            node.setScale(v.x, v.y);
            return;
        }
        case Kind::Fade: {
            // An overshooting ease can leave the range, and the cast below would wrap: 280 would
            // become 24.
            float o = std::clamp(std::lerp(s.fade.from, s.fade.to, t), 0.0f, 255.0f);
            node.setOpacity(uint8_t(std::lround(o)));
            return;
        }
        default:
            return;
    }
}

}  // namespace eng
