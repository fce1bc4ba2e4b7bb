// Actions made of actions: one after another, all at once, in rounds. Parts are
// driven by time (updateTime), so a part that ends mid-step hands the rest of the
// step to the next part. They are held by Ref, so a callback that stops or drops
// the whole composite never leaves a part freed under us; after every part that
// may have run user code, the loop checks whether its own run is still current.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"

namespace eng::act {

namespace {

constexpr double kEps = TimedAction::kEpsilon;

// Composites take any action, but only timed ones have a length to plan with.
std::vector<Ref<TimedAction>> timedParts(const std::vector<Ref<Action>>& parts, const char* who,
                                         bool together) {
    std::vector<Ref<TimedAction>> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]) {
            log("action: %s part %zu is null; left out", who, i);
            continue;
        }
        auto timed = refCast<TimedAction>(parts[i]);
        if (!timed) {
            log("action: %s part %zu has no duration; left out", who, i);
            continue;
        }
        // Only spawn asks for this. In a sequence the same action may come twice, since one use is
        // stopped before the next starts. Spawning a, b, a keeps a and b and logs part 2, counted
        // by its place in the caller's list.
        if (together && std::find(out.begin(), out.end(), timed) != out.end()) {
            // One action cannot run twice at the same time.
            log("action: %s part %zu appears twice; left out", who, i);
            continue;
        }
        out.push_back(std::move(timed));
    }
    if (out.empty()) log("action: %s with no parts; it does nothing", who);
    return out;
}

using Kind = ActionProgram::Kind;

// Read from the parts' own flags, which composites set the same way, so a callback nested several
// levels down still marks the outermost composite.
bool anyCallsOut(const std::vector<Ref<TimedAction>>& parts) {
    return std::any_of(parts.begin(), parts.end(), [](auto& p) { return p->callsOut(); });
}

Ref<TimedAction> timedOrNull(const Ref<Action>& action, const char* who) {
    if (!action) {
        log("action: %s of nothing; it does nothing", who);
        return {};
    }
    auto timed = refCast<TimedAction>(action);
    if (!timed) log("action: %s needs an action with a duration; it does nothing", who);
    return timed;
}

// A composite's parts: a few are kept inside the composite itself, so stepping
// it does not reach into another block of memory.
template <class P, size_t N = 3>
class PartList {
  public:
    explicit PartList(size_t n) : n_(n) {
        // With 4 parts all four go into the block and inline_ stays unused. The list is never
        // split between the two, so begin() to end() is one plain pointer range. n_ never changes
        // afterwards, as it decides which storage is read.
        if (n > N) more_ = std::make_unique<P[]>(n);
    }
    size_t size() const { return n_; }
    P& operator[](size_t i) { return n_ <= N ? inline_[i] : more_[i]; }
    const P& operator[](size_t i) const { return n_ <= N ? inline_[i] : more_[i]; }
    P* begin() { return n_ <= N ? inline_ : more_.get(); }
    P* end() { return begin() + n_; }
    const P* begin() const { return n_ <= N ? inline_ : more_.get(); }
    const P* end() const { return begin() + n_; }

  private:
    size_t n_;
    P inline_[N];
    std::unique_ptr<P[]> more_;
};

// Runs its parts one after another on a single time line. Each part knows the second at which it
// begins: lengths 1, 2 and 0.5 begin at 0, 1 and 3, for 3.5 s in all. If the first update is at
// 1.25, part 0 is started, given its full 1 s and stopped, then part 1 is started and given 0.25.
class Chain : public TimedAction {
  public:
    explicit Chain(std::vector<Ref<TimedAction>> parts)
        : TimedAction(total(parts)), parts_(parts.size()) {
        // Has to come before the loop below, which moves the Refs out of parts.
        callsOut_ = anyCallsOut(parts);
        double at = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Read before the move in the next line, which leaves parts[i] empty.
            double length = parts[i]->duration();
            parts_[i] = {std::move(parts[i]), at, length};
            at += length;
        }
        coverParts();
    }

    void start(Node* target) override {
        // Must come before index_ is reset, because it uses index_ to find the part still running
        // from an earlier start.
        stopPart();
        TimedAction::start(target);
        index_ = 0;
    }
    void stop() override {
        stopPart();
        TimedAction::stop();
    }
    void update(float t) override { updateTime(double(t) * duration_); }

    // Time only moves forward across parts: an ease that turns back (bounce)
    // moves the current part back but does not re-enter finished ones.
    void updateTime(double time) override {
        if (!target_) return;
        // Copied before any part runs, because a callback inside a part may stop or restart this
        // chain.
        unsigned run = run_;
        time = std::clamp(time, 0.0, duration_);
        while (index_ < parts_.size()) {
            const Part& p = parts_[index_];
            TimedAction* part = p.action.get();
            if (!active_) {
                part->start(target_);
                active_ = true;
            }
            double local = time - p.start;
            double length = p.length;
            // A part counts as ended up to kEps early, so rounding cannot hold it back one more
            // step. A zero-length part always fails this test, so several callbacks in a row all
            // run in one update. An endless part always passes it, and the parts after it are
            // never reached.
            if (local + kEps < length) {
                // local is below zero when the previous part ended slightly early or an ease has
                // turned back past this part's beginning.
                part->updateTime(std::max(local, 0.0));
                return;
            }
            // The part gets exactly its length, not the overshoot, so it finishes on its end
            // state. The loop then works out the next part's time from the same time value.
            part->updateTime(length);
            // After a restart, index_ and active_ describe the new run; carrying on would stop or
            // skip a part of that run.
            if (interrupted(run)) return;
            active_ = false;
            part->stop();
            ++index_;
        }
    }

  protected:
    int stepCount() const override { return compositeSteps(parts_); }
    // Saves only what changes during a run: which part is current and whether it is started. Part
    // i is written to step first + i, and readStep must use the same layout. Starts and lengths
    // are fixed at construction, so they are not read back.
    void writeStep(ActionSteps& program, int at) const override {
        int first = writeComposite(program, at, Kind::Chain, parts_.size());
        Step& s = program.at(at);
        s.set(ActionProgram::kActive, active_);
        s.chain.index = uint32_t(index_);
        for (size_t i = 0; i < parts_.size(); ++i)
            writePart(*parts_[i].action, program, first + int(i));
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        const Step& s = program.at(at);
        active_ = s.has(ActionProgram::kActive);
        index_ = s.chain.index;
        for (size_t i = 0; i < parts_.size(); ++i)
            readPart(*parts_[i].action, program, s.first + int(i));
    }

  private:
    void coverParts() {
        cover(sizeof(*this));
        for (auto& p : parts_) cover(*p.action);
    }
    // Static because it runs for the base class initializer, before parts_ exists. One endless
    // part makes the whole sum infinite.
    static double total(const std::vector<Ref<TimedAction>>& parts) {
        double sum = 0;
        for (auto& p : parts) sum += p->duration();
        return sum;
    }
    void stopPart() {
        if (!active_) return;
        // Cleared before the call, so a stop() that comes back here during it finds nothing to
        // stop a second time.
        active_ = false;
        parts_[index_].action->stop();
    }

    struct Part {
        Ref<TimedAction> action;
        double start = 0, length = 0;  // lengths never change once made
    };
    PartList<Part> parts_;
    // Equals parts_.size() once all parts are done; active_ is false then, so stopPart never
    // indexes past the end, and updates do nothing until the next start.
    size_t index_ = 0;
    bool active_ = false;  // parts_[index_] has been started and not stopped
};

// Runs all parts on the same clock and lasts as long as the longest. Each part keeps its own
// state, since they end at different times: with lengths 1 and 3, an update at 1.5 gives the first
// its final 1 s and stops it, while the second gets 1.5.
class Parallel : public TimedAction {
  public:
    explicit Parallel(std::vector<Ref<TimedAction>> parts)
        : TimedAction(longest(parts)), parts_(parts.size()) {
        callsOut_ = anyCallsOut(parts);
        for (size_t i = 0; i < parts.size(); ++i) {
            double length = parts[i]->duration();
            parts_[i] = {std::move(parts[i]), length, kIdle};
        }
        coverParts();
    }

    void start(Node* target) override {
        stopParts();
        TimedAction::start(target);
    }
    void stop() override {
        stopParts();
        TimedAction::stop();
    }
    void update(float t) override { updateTime(double(t) * duration_); }

    void updateTime(double time) override {
        if (!target_) return;
        unsigned run = run_;
        time = std::clamp(time, 0.0, duration_);
        for (size_t i = 0; i < parts_.size(); ++i) {
            Part& p = parts_[i];
            // A finished part stays finished even if an ease moves time back before its end, so a
            // callback in it does not fire twice in one run.
            if (p.state == kFinished) continue;
            TimedAction* part = p.action.get();
            if (p.state == kIdle) {
                part->start(target_);
                p.state = kRunning;
            }
            // True on the very first update for a zero-length part, which is then started, updated
            // and stopped in one pass.
            bool ends = time + kEps >= p.length;
            part->updateTime(ends ? p.length : time);
            if (interrupted(run)) return;
            if (ends) {
                // Marked before the call, so a stopParts() reached from inside it does not stop
                // the part again.
                parts_[i].state = kFinished;
                part->stop();
            }
        }
    }

  protected:
    int stepCount() const override { return compositeSteps(parts_); }
    void writeStep(ActionSteps& program, int at) const override {
        int first = writeComposite(program, at, Kind::Parallel, parts_.size());
        for (size_t i = 0; i < parts_.size(); ++i) {
            writePart(*parts_[i].action, program, first + int(i));
            // The state goes into the part's own step, not the composite's; readStep fetches it
            // from the same place.
            program.at(first + int(i)).partState = parts_[i].state;
        }
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        const Step& s = program.at(at);
        for (size_t i = 0; i < parts_.size(); ++i) {
            readPart(*parts_[i].action, program, s.first + int(i));
            parts_[i].state = program.at(s.first + int(i)).partState;
        }
    }

  private:
    // The same values as the program's part states.
    enum : uint8_t {
        // States are copied to and from partState without conversion, so these must change
        // together with the program's values.
        kIdle = ActionProgram::kIdle,
        kRunning = ActionProgram::kBusy,
        kFinished = ActionProgram::kFinished
    };

    void coverParts() {
        cover(sizeof(*this));
        for (auto& p : parts_) cover(*p.action);
    }
    static double longest(const std::vector<Ref<TimedAction>>& parts) {
        double most = 0;
        for (auto& p : parts) most = std::max(most, p->duration());
        return most;
    }
    // Only running parts have a start to undo, but all go back to idle, finished ones included;
    // without that a restarted composite would skip them.
    void stopParts() {
        for (auto& p : parts_) {
            if (p.state == kRunning) p.action->stop();
            p.state = kIdle;
        }
    }

    struct Part {
        Ref<TimedAction> action;
        double length = 0;
        uint8_t state = kIdle;
    };
    PartList<Part> parts_;
};

// `rounds` rounds of the body, or endless.
class Loop : public TimedAction {
  public:
    // Zero rounds is a case of its own because 0 × an infinite body length would be NaN. The base
    // class is initialized first, so the duration is read before body is moved into body_.
    Loop(Ref<TimedAction> body, uint64_t rounds, bool endless)
        : TimedAction(endless       ? std::numeric_limits<double>::infinity()
                      : rounds == 0 ? 0.0
                                    : double(rounds) * body->duration()),
          body_(std::move(body)),
          rounds_(rounds),
          endless_(endless) {
        callsOut_ = body_->callsOut();
        cover(sizeof(*this));
        cover(*body_);
    }

    void start(Node* target) override {
        stopBody();
        TimedAction::start(target);
        round_ = 0;
    }
    void stop() override {
        stopBody();
        TimedAction::stop();
    }
    void update(float t) override {
        // A fraction of an infinite duration means nothing, so an endless loop advances through
        // updateTime alone.
        if (!endless_) updateTime(double(t) * duration_);
    }

    void updateTime(double time) override {
        if (!target_) return;
        unsigned run = run_;
        double length = body_->duration();
        if (std::isinf(length)) {
            // An endless body: the first round never ends.
            if (!active_) {
                body_->start(target_);
                active_ = true;
            }
            body_->updateTime(time);
            return;
        }
        // With length 0 the general loop below would never leave an endless repeat, as no round
        // could still be in progress. Here a callback repeated 3 times runs 3 times in the first
        // update and not again; under forever it runs once per update.
        if (length < kEps) {
            // Zero-length body: a round per update when endless, else all rounds at once.
            do {
                if (!endless_ && round_ >= rounds_) return;
                body_->start(target_);
                active_ = true;
                body_->updateTime(0);
                if (interrupted(run)) return;
                active_ = false;
                body_->stop();
                ++round_;
            } while (!endless_);
            return;
        }
        time = std::clamp(time, 0.0, duration_);
        // One long step plays every round it passes. With a 0.5 s body and 4 rounds, a first
        // update at 1.2 completes rounds 0 and 1 and leaves round 2 at 0.2.
        while (endless_ || round_ < rounds_) {
            if (!active_) {
                body_->start(target_);
                active_ = true;
            }
            // Multiplied afresh from the round number instead of subtracting a length each round,
            // so rounding errors do not add up over a long run.
            double local = time - double(round_) * length;
            if (local + kEps < length) {
                // If an ease turns time back before this round, the body is held at its beginning;
                // finished rounds are not replayed.
                body_->updateTime(std::max(local, 0.0));
                return;
            }
            body_->updateTime(length);
            if (interrupted(run)) return;
            active_ = false;
            body_->stop();
            ++round_;
        }
    }

  protected:
    int stepCount() const override {
        int k = partSteps(*body_);
        // A negative count is passed on as -1; adding 1 to it would give 0, which looks like a
        // real count.
        return k < 0 ? -1 : 1 + k;
    }
    void writeStep(ActionSteps& program, int at) const override {
        int first = writeComposite(program, at, Kind::Loop, 1);
        Step& s = program.at(at);
        s.set(ActionProgram::kEndless, endless_);
        s.set(ActionProgram::kActive, active_);
        s.loop.rounds = rounds_, s.loop.round = round_;
        writePart(*body_, program, first);
    }
    // Restores progress only; rounds_ and endless_ are set at construction and stay as they are.
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        const Step& s = program.at(at);
        active_ = s.has(ActionProgram::kActive);
        round_ = s.loop.round;
        readPart(*body_, program, s.first);
    }

  private:
    void stopBody() {
        if (!active_) return;
        active_ = false;
        body_->stop();
    }

    Ref<TimedAction> body_;
    uint64_t rounds_;
    bool endless_;
    // Rounds completed, which is also the zero-based number of the current one.
    uint64_t round_ = 0;
    bool active_ = false;
};

}  // namespace

Timed sequence(std::vector<Ref<Action>> parts) {
    return make<Chain>(timedParts(parts, "sequence", false));
}

Timed spawn(std::vector<Ref<Action>> parts) {
    return make<Parallel>(timedParts(parts, "spawn", true));
}

Timed repeat(Ref<Action> action, int times) {
    auto body = timedOrNull(action, "repeat");
    if (!body) return delay(0);
    if (times < 1) {
        log("action: repeat %d times; it does nothing", times);
        // Without this, -1 would turn into 2^64 - 1 rounds in the unsigned cast below.
        times = 0;
    }
    return make<Loop>(std::move(body), uint64_t(times), false);
}

Timed forever(Ref<Action> action) {
    auto body = timedOrNull(action, "forever");
    // Still endless, so a caller waiting for it to end waits as it would have.
    if (!body) body = delay(0);
    // The 0 is not consulted when endless is true. With delay(0) as the body, each update plays
    // one empty round.
    return make<Loop>(std::move(body), 0, true);
}

}  // namespace eng::act
