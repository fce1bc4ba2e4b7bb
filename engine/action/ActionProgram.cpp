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
#include "engine/action/ProgramStepper.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng {

using namespace programs;

namespace {

// Divides instead of masking, so any nonzero `a` will do, not just powers of two: alignUp(21, 8)
// is 28 / 8 * 8 = 24, and a multiple of `a` stays as it is.
size_t alignUp(size_t n, size_t a) {
    return (n + a - 1) / a * a;
}

// Relaxed order is enough for these two: each is a switch on its own, and no other data is
// published through it.
std::atomic<bool> programsOn{true}, denseOn{true};

// ---- shapes, shared

struct ShapeTable {
    // Guards the reference counts of the shapes as well as the map.
    std::mutex lock;  // actions may be dropped off the drawing thread
    // Keyed by hash; shapes that differ but hash alike sit side by side, so a lookup must still
    // compare.
    std::unordered_multimap<uint64_t, Shape*> shapes;
};

ShapeTable& table() {
    static ShapeTable* t = new ShapeTable;  // programs may outlive static destruction
    return *t;
}

// One raw block holds the header and, right behind it, the parts. It is given back with plain
// operator delete, which runs no destructor, so anything a shape owns must be freed by hand first
// (see releaseShape).
Shape* newShape(int steps) {
    size_t bytes = sizeof(Shape) + size_t(steps) * sizeof(Part);
    void* block = ::operator new(bytes);
    std::memset(block, 0, bytes);  // equal shapes compare equal byte for byte
    auto* s = static_cast<Shape*>(block);
    s->steps = uint16_t(steps);
    return s;
}

// Leaves the header out, since the hash, references and plans differ between a fresh shape and one
// in use. The offsets of the state follow from the parts, so equal parts mean equal layouts. An
// ease's curve is compared by address, not by what it points to.
bool sameParts(const Shape& a, const Shape& b) {
    return a.steps == b.steps &&
           std::memcmp(a.parts(), b.parts(), size_t(a.steps) * sizeof(Part)) == 0;
}

// The shape equal to `fresh` already in use, or `fresh` itself; one reference taken.
const Shape* intern(Shape* fresh) {
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(fresh->parts());
    // The hash reads whole 8-byte words; a Part of another size would make the last read run past
    // the parts.
    static_assert(sizeof(Part) % sizeof(uint64_t) == 0);
    for (size_t i = 0, n = size_t(fresh->steps) * sizeof(Part); i < n; i += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        h = (h ^ word) * 1099511628211ull;
        // Multiplying carries bits only upwards; this folds the high ones back into the low ones.
        h ^= h >> 29;
    }
    // Kept so that releaseShape can find the entry without hashing the parts again.
    fresh->hash = h;
    ShapeTable& t = table();
    // Held from the search until the reference is taken: otherwise another thread could drop the
    // last reference to the shape just found and free it.
    std::lock_guard<std::mutex> hold(t.lock);
    auto [from, to] = t.shapes.equal_range(h);
    for (auto it = from; it != to; ++it)
        if (sameParts(*it->second, *fresh)) {
            // The caller's `fresh` is freed here, so only the returned pointer may be used
            // afterwards. It has no plans yet, so the block is all there is to free.
            ++it->second->refs;
            ::operator delete(fresh);
            return it->second;
        }
    fresh->refs = 1;
    t.shapes.emplace(h, fresh);
    return fresh;
}

// Gives back one reference, and with the last one takes the shape out of the table and frees it.
// Null is accepted.
void releaseShape(const Shape* shape) {
    if (!shape) return;
    ShapeTable& t = table();
    std::lock_guard<std::mutex> hold(t.lock);
    if (--const_cast<Shape*>(shape)->refs != 0) return;
    // Other shapes may have the same hash, so the entry to erase is picked by its address.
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
    // The caller passes the first free byte; a step takes its own room there and then places the
    // steps under it, so one call for step 0 lays out the whole tree.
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
    // May cut off a large offset. No offset exceeds the end that is returned, and make drops a
    // shape whose end is past 0xffff, so a cut-off one is not used.
    p.at = uint16_t(at);
    at += size;
    if (p.kind == Kind::Chain) {
        size_t end = at;
        // Each part begins at the same byte, and the longest decides the end. With the index at
        // byte 20 the parts begin at 24: a fade ends at 28, a repeat of a wait at 32, so 32 is
        // returned.
        for (int k = 0; k < p.count; ++k) end = std::max(end, layout(shape, p.first + k, at));
        return end;
    }
    // The parts of a spawn run together, so each gets room of its own, one after another; the body
    // of a loop or an ease follows its parent in the same way.
    for (int k = 0; k < p.count; ++k) at = layout(shape, p.first + k, at);
    return at;
}

// A program's plan number: 0 not yet looked for, kNoPlan none to be had.
// A step's changing values into the state.
void writeValues(uint8_t* state, const Part& p, const ActionProgram::Step& s) {
    // The state is a plain run of bytes, so values go in and out by memcpy rather than through
    // typed pointers.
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
        // Waits and eases keep no values, and how far a spawn's parts have come is kept in the
        // parts' own flag bytes.
        default:
            break;
    }
}

// The same for step i and every step under it.
void writeTree(uint8_t* state, const Shape& shape, const ActionSteps& steps, int i) {
    const ActionProgram::Step& s = steps.at(i);
    writeValues(state, shape.parts()[i], s);
    // Under a nested sequence the parts write over one another here; make puts that right when its
    // loop comes to that sequence.
    for (int k = 0; k < s.count; ++k) writeTree(state, shape, steps, s.first + k);
}

}  // namespace

namespace programs {

// Starting again is allowed: composites first stop whatever still runs under them. Sequences,
// spawns and loops do not start their parts here but when updateComposite first reaches them.
void Stepper::start(int i) {
    const Part& s = parts_[i];
    switch (s.kind) {
        case Kind::Chain:
            // Must come before the index is set to 0, because the old index tells which part to
            // stop.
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
            // Angles are not wrapped: a turn by 20 from 350 ends at 370.
            r.to = (s.flags & ActionProgram::kRelative) ? r.from + s.rotate : s.rotate;
            put(i, r);
            return;
        }
        case Kind::Scale: {
            set(i, ActionProgram::kRunning, true);
            Vec2 from{node_.scaleX(), node_.scaleY()}, value = s.scale;
            ScaleState c;
            c.from = from;
            // A relative scale multiplies: from 2 with a factor of 1.5 it ends at 3.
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
            // Unlike the other composites, an ease starts its action at once. Its update just
            // passes the time on, and updateTime ignores a step that is not running.
            start(s.first);
            return;
    }
}

// Stops what runs below before clearing the step's own flag. The values in the state are left
// alone; the next start sets them.
void Stepper::stop(int i) {
    Kind kind = parts_[i].kind;
    if (kind == Kind::Chain) stopChainPart(i);
    if (kind == Kind::Parallel) stopParallelParts(i);
    if (kind == Kind::Loop) stopLoopBody(i);
    if (kind == Kind::Ease) stop(parts_[i].first);
    set(i, ActionProgram::kRunning, false);
}

void Stepper::stopChainPart(int i) {
    // Also protects the index: once the last part has ended it equals the number of parts and
    // names none of them, but by then the flag is off.
    if (!has(i, ActionProgram::kActive)) return;
    set(i, ActionProgram::kActive, false);
    stop(parts_[i].first + int(get<uint32_t>(i)));
}

void Stepper::stopParallelParts(int i) {
    const Part& s = parts_[i];
    for (int k = 0; k < s.count; ++k) {
        int part = s.first + k;
        // Finished parts were stopped when they ended and idle ones never started, so only busy
        // ones need it. All go back to idle, so that the next run starts each of them again.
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
    // Depends on the order of Kind: those before Chain have no parts. A new composite must be
    // declared after Chain, a new plain change before it.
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
            // Goes on as long as parts end, so leftover time reaches the next one in the same
            // call. With parts of 0.5 and 1 s at time 0.75, the first is brought to 0.5 and
            // stopped, then the second is started and brought to 0.25.
            while (get<uint32_t>(i) < s.count) {
                uint32_t index = get<uint32_t>(i);
                int part = s.first + int(index);
                // The part's start: the lengths before it, added up as they were made.
                double begin = 0;
                for (int k = 0; k < int(index); ++k) begin += parts_[s.first + k].duration;
                if (!has(i, ActionProgram::kActive)) {
                    // A part starts only after the one before has been brought to its full length:
                    // start reads the node's current values, so an earlier start would take the
                    // wrong ones.
                    start(part);
                    set(i, ActionProgram::kActive, true);
                }
                double local = time - begin;
                double length = parts_[part].duration;
                // A part within kEps of its end counts as ended, so rounding does not leave a
                // sliver for another frame. An endless part always passes this test, so nothing
                // after it is reached.
                if (local + kEps < length) {
                    // The time can fall just short of this part's begin, as the part before may
                    // have ended up to kEps early.
                    updateTime(part, std::max(local, 0.0));
                    return;
                }
                // The full length, not the local time, so that the part lands exactly on its end
                // however far the frame overshot.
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
                // All parts share the spawn's clock, each cut off at its own length: with parts of
                // 0.3 and 1 s at time 0.4, the first is brought to 0.3 and stopped, the second to
                // 0.4.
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
            // An endless body never completes a round, so it gets the time as it is and the round
            // count is not touched.
            if (std::isinf(length)) {
                if (!has(i, ActionProgram::kActive)) {
                    start(body);
                    set(i, ActionProgram::kActive, true);
                }
                updateTime(body, time);
                return;
            }
            // A body without length needs its own way: in the loop further down each round would
            // end at once, and an endless one would never return. Here a counted loop runs its
            // remaining rounds now, an endless one a single round per call.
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
            // The count is kept between frames, so rounds already played are not repeated. With a
            // body of 0.5 s and 3 rounds at time 1.2, rounds 0 and 1 are completed and round 2 is
            // brought to 0.2.
            while (endless || get<uint64_t>(i) < s.rounds) {
                if (!has(i, ActionProgram::kActive)) {
                    start(body);
                    set(i, ActionProgram::kActive, true);
                }
                uint64_t round = get<uint64_t>(i);
                // Worked out from the round number rather than by taking off a length each round,
                // so rounding errors do not pile up over many rounds.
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
                // Dividing by the length makes no sense for these: an instant would divide by
                // zero, and an endless action would stay at progress 0.
                updateTime(s.first, time);
                return;
            }
            double t = std::clamp(time / s.duration, 0.0, 1.0);
            // With 2 s at time 0.5, t is 0.25; a curve that squares it gives 0.0625, so the inner
            // action is brought to 0.125 s. The result is not limited here, so a curve may
            // overshoot; sequences and spawns clamp the time they get.
            updateTime(s.first, s.ease.curve(s.ease.shape, t) * s.duration);
            return;
        }
        default:
            return;
    }
}

}  // namespace programs

// ---- on and off

bool ActionProgram::enabled() {
    return programsOn.load(std::memory_order_relaxed);
}

// Changes only the switch; programs already made are not handed back here.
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
    // Full leaves the list as it was. Because the constructor reserved the whole capacity and this
    // never goes past it, the resize does not move the steps, and references to earlier ones stay
    // valid while their parts are added.
    if (size() + n > capacity_) return -1;
    int first = size();
    steps_.resize(size_t(first + n));
    return first;
}

ActionProgram* ActionProgram::make(const TimedAction& top, Node* target) {
    // An action without a target has not been started, so there is no running state to take over.
    if (!target || !top.target_) return nullptr;
    int n = top.stepCount();
    if (n <= 0 || n > 0xff0) return nullptr;  // the state's offsets are 16-bit
    ActionSteps steps(target, n);
    // Index 0 belongs to `top`; the rest of this function, handBack and the stepper all count on
    // that.
    steps.reserve(1);
    top.writeStep(steps, 0);
    // Counting and writing must agree on the number of steps; if they differ, the program is not
    // made and the objects go on as they are.
    if (steps.size() != n) return nullptr;

    Shape* fresh = newShape(n);
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        Part& p = fresh->parts()[i];
        p.kind = s.kind;
        // Only flags that stay the same go into the shape. What has started or is active goes into
        // the state, so equal trees share a shape however far each has come.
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
    // The state begins with the elapsed time, then has one flag byte per step, then the steps'
    // values.
    size_t end = layout(*fresh, 0, kFlagsAt + size_t(n));
    if (end > 0xffff) {
        ::operator delete(fresh);
        return nullptr;
    }
    // The plan number comes last, after all values, as two bytes on an even offset.
    end = alignUp(end, alignof(uint16_t));
    fresh->planAt = uint16_t(end);
    end += sizeof(uint16_t);
    if (end > 0xffff) {
        ::operator delete(fresh);
        return nullptr;
    }
    fresh->stateBytes = uint16_t(alignUp(end, alignof(double)));
    // `fresh` may be freed by this call; from here on only `shape` is valid.
    const Shape* shape = intern(fresh);

    ActionProgram* p = allocate(const_cast<TimedAction*>(&top), target, shape);
    uint8_t* state = p->state();
    std::memcpy(state + kElapsedAt, &top.elapsed_, sizeof(double));
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        // Flags and part state share one byte, the part state in bits 4 and 5: kFinished, which is
        // 2, is stored as 0x20.
        state[kFlagsAt + size_t(i)] = uint8_t((s.flags & kChanging) | ((s.partState & 3) << 4));
        writeValues(state, shape->parts()[i], s);
    }
    // A sequence's parts share their room: the values kept are those of the
    // current one and what is under it (the others start afresh before they
    // run again). Outer sequences come first, so inner ones have the last word.
    for (int i = 0; i < n; ++i) {
        const Step& s = steps.at(i);
        // A sequence that has run through has an index equal to its count, and so no current part
        // to write.
        if (s.kind == Kind::Chain && s.has(kActive) && s.chain.index < s.count)
            writeTree(state, *shape, steps, s.first + int(s.chain.index));
    }
    // Set last, because the loop above assigns the flag bytes whole and would wipe it out.
    if (top.stepped_) state[kFlagsAt] |= kStepped;
    return p;
}

// The reverse of make: joins shape and state into full steps, lets the objects read them, then
// drops the caller's reference, after which `shape` must not be used.
void ActionProgram::handBack(TimedAction& top, Node* target, const Shape* shape,
                             const uint8_t* state) {
    const int n = shape->steps;
    const Part* parts = shape->parts();
    ActionSteps steps(target, n);
    // All at once, since the shape already knows where each step's parts lie.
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
        // For a part of a sequence that is not current, these bytes may hold another part's
        // values, even of another kind. That does no harm to a part that starts again before it
        // runs, as start sets its values anew.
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

// The first call already gives up the reference to the shape, so only the memory is left to free.
// Null is accepted.
void ActionProgram::handBack(ActionProgram* p) {
    if (!p) return;
    handBack(*p->top_, p->target_, p->shape_, p->state());
    free(p);
}

// Takes over the caller's reference to the shape without adding one. The state lies in the same
// block right behind the object, and zeroing it leaves the plan number at 0, not yet looked for.
ActionProgram* ActionProgram::allocate(TimedAction* top, Node* target, const Shape* shape) {
    size_t bytes = sizeof(ActionProgram) + shape->stateBytes;
    void* block = actionMemory::take(bytes);
    std::memset(block, 0, bytes);
    return new (block) ActionProgram(top, target, shape, shape->stateBytes);
}

void ActionProgram::free(ActionProgram* p) {
    // Read before the destructor runs; the block must go back with the size it was taken with.
    size_t bytes = sizeof(ActionProgram) + p->stateBytes_;
    p->~ActionProgram();
    actionMemory::give(p, bytes);
}

void ActionProgram::letGo(const Shape* shape) {
    releaseShape(shape);
}

// The reference passes to the caller, so it is not released here; it ends with moveIn, handBack or
// letGo.
const ActionProgram::Shape* ActionProgram::moveOut(ActionProgram* p, uint8_t* bytes) {
    const Shape* shape = p->shape_;
    std::memcpy(bytes, p->state(), p->stateBytes_);
    free(p);
    return shape;
}

ActionProgram* ActionProgram::moveIn(TimedAction& top, Node* target, const Shape* shape,
                                     const uint8_t* state) {
    ActionProgram* p = allocate(&top, target, shape);
    // Copies the whole state, flags, elapsed time and plan number included, so stepping goes on
    // where it was.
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
    // A program that is not running is left alone; only whether it is done is reported.
    if (flags & kRunning) {
        // Written this way round to catch NaN as well as negative steps; either would spoil the
        // elapsed time for good. The frame still goes on, with a step of 0.
        if (!(dt >= 0)) {
            log("action: step of %g s ignored", dt);
            dt = 0;
        }
        flags |= kStepped;
        double elapsed = elapsedOf(state) + dt;
        std::memcpy(state + kElapsedAt, &elapsed, sizeof elapsed);
        // Only the time handed to the steps is held to the length; the stored elapsed time keeps
        // growing. Within kEps of the end the exact length is used, so the action lands on its
        // final values.
        double time = elapsed + kEps >= top.duration ? top.duration : elapsed;
        Stepper stepper(shape, state, target);
        // The short way is tried first unless the caller has ruled it out; the full walk through
        // the tree is made only when it does not serve.
        if (!quiet || !stepper.quietFrame(time)) {
            stepper.updateTime(0, time);
            stepper.forgetPlan();  // the long way may make other parts current
        }
    }
    return done(shape, state);
}

bool ActionProgram::done(const Shape& shape, const uint8_t* state) {
    return programDone(shape, state);
}

}  // namespace eng
