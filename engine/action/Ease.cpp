// Eases: an action whose inner action's progress goes through a curve.
#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"

namespace eng::act {

namespace curve {

namespace {
constexpr double kPiD = 3.14159265358979323846;

// Every curve pins its ends, so trigonometry's last bits never leave a node
// a hair short of its target.
bool pinned(double t) {
    return t <= 0 || t >= 1;
}
double pin(double t) {
    return t <= 0 ? 0.0 : 1.0;
}
}  // namespace

// A rate of 1 is a straight line; above 1 starts slowly: rate 2 turns 0.5 into 0.25.
double in(double t, double rate) {
    if (pinned(t)) return pin(t);
    return std::pow(t, rate);
}
// The inverse of in() for the same rate: with rate 2, 0.25 becomes 0.5.
double out(double t, double rate) {
    if (pinned(t)) return pin(t);
    return std::pow(t, 1.0 / rate);
}
double inOut(double t, double rate) {
    if (pinned(t)) return pin(t);
    t *= 2;
    return t < 1 ? 0.5 * std::pow(t, rate) : 1.0 - 0.5 * std::pow(2.0 - t, rate);
}
double sineIn(double t) {
    if (pinned(t)) return pin(t);
    return 1.0 - std::cos(t * kPiD / 2);
}
double sineOut(double t) {
    if (pinned(t)) return pin(t);
    return std::sin(t * kPiD / 2);
}
double sineInOut(double t) {
    if (pinned(t)) return pin(t);
    return 0.5 * (1.0 - std::cos(t * kPiD));
}
// Four parabolas that join at the value 1. As k is w squared, the first reaches 1 at t = 1 / w.
// Each later branch moves t to the middle of its arc and adds that arc's lowest value; at t = 1 /
// w the second gives 0.25 + 0.75 = 1, so there is no jump.
double bounceOut(double t) {
    if (pinned(t)) return pin(t);
    constexpr double k = 7.5625, w = 2.75;
    if (t < 1 / w) return k * t * t;
    if (t < 2 / w) {
        t -= 1.5 / w;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / w) {
        t -= 2.25 / w;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / w;
    return k * t * t + 0.984375;
}
// A sine wave around 1 whose height shrinks as 2^(-10t). The shift by a quarter period makes it
// begin at 0. It overshoots: with period 0.3, t = 0.15 gives about 1.35.
double elasticOut(double t, double period) {
    if (pinned(t)) return pin(t);
    return std::pow(2.0, -10 * t) * std::sin((t - period / 4) * 2 * kPiD / period) + 1.0;
}

}  // namespace curve

namespace {

// Bends time on its way to one inner action of the same duration. The curve works on 0..1 and its
// result is scaled back to seconds: for 2 s with easeIn at rate 2, time 1 becomes 0.5, then 0.25,
// and the inner action is given 0.5 s.
class Eased : public TimedAction {
  public:
    Eased(Ref<TimedAction> inner, std::function<double(double)> curve)
        : TimedAction(inner->duration()), inner_(std::move(inner)), curve_(std::move(curve)) {
        callsOut_ = inner_->callsOut();
        cover(sizeof(*this));
        cover(*inner_);
    }

    void start(Node* target) override {
        TimedAction::start(target);
        // Started at once, unlike the parts of the composites, which wait for their first update.
        inner_->start(target);
    }
    void stop() override {
        inner_->stop();
        TimedAction::stop();
    }
    void update(float t) override { updateTime(double(t) * duration_); }

    void updateTime(double time) override {
        if (!target_) return;
        // Nothing to shape in an instant or an endless action.
        if (!(duration_ > 0) || std::isinf(duration_)) {
            // Dividing would give NaN here, from 0 / 0 or infinity / infinity.
            inner_->updateTime(time);
            return;
        }
        double t = std::clamp(time / duration_, 0.0, 1.0);
        // Only the curve's input is clamped. Its result may pass 1, and the inner action then gets
        // a time beyond its duration; Chain and Parallel clamp that themselves.
        inner_->updateTime(curve_(t) * duration_);
    }

  protected:
    int stepCount() const override {
        int k = partSteps(*inner_);
        return k < 0 ? -1 : 1 + k;
    }
    void writeStep(ActionSteps& program, int at) const override {
        int first = writeComposite(program, at, ActionProgram::Kind::Ease, 1);
        Step& s = program.at(at);
        // The program holds a pointer to this object's curve, not a copy, so this action must
        // outlive any use of the step.
        s.ease.shape = &curve_;
        s.ease.curve = [](const void* shape, double t) {
            return (*static_cast<const std::function<double(double)>*>(shape))(t);
        };
        writePart(*inner_, program, first);
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        readPart(*inner_, program, program.at(at).first);
    }

  private:
    Ref<TimedAction> inner_;
    std::function<double(double)> curve_;
};

Timed eased(const Ref<Action>& action, const char* name, std::function<double(double)> curve) {
    auto inner = refCast<TimedAction>(action);
    // Callers get delay(0) instead of null, so the result can still be placed in a sequence or
    // spawn.
    if (!inner) {
        log("action: %s of %s; it does nothing", name,
            action ? "an action without a duration" : "nothing");
        return delay(0);
    }
    if (std::isinf(inner->duration())) log("action: %s of an endless action has no effect", name);
    return make<Eased>(std::move(inner), std::move(curve));
}

double goodRate(float rate, const char* name) {
    // NaN fails this test as well. The result must not be zero, since curve::out divides by it.
    if (rate > 0) return rate;
    log("action: %s rate %g is not positive; using 1", name, rate);
    return 1;
}

}  // namespace

Timed easeIn(Ref<Action> action, float rate) {
    double r = goodRate(rate, "easeIn");
    return eased(action, "easeIn", [r](double t) { return curve::in(t, r); });
}
Timed easeOut(Ref<Action> action, float rate) {
    double r = goodRate(rate, "easeOut");
    return eased(action, "easeOut", [r](double t) { return curve::out(t, r); });
}
Timed easeInOut(Ref<Action> action, float rate) {
    double r = goodRate(rate, "easeInOut");
    return eased(action, "easeInOut", [r](double t) { return curve::inOut(t, r); });
}
Timed sineIn(Ref<Action> action) {
    return eased(action, "sineIn", curve::sineIn);
}
Timed sineOut(Ref<Action> action) {
    return eased(action, "sineOut", curve::sineOut);
}
Timed sineInOut(Ref<Action> action) {
    return eased(action, "sineInOut", curve::sineInOut);
}
Timed bounceOut(Ref<Action> action) {
    return eased(action, "bounceOut", curve::bounceOut);
}
Timed elasticOut(Ref<Action> action, float period) {
    double p = period;
    // The curve divides by the period, so zero, negative and NaN values are replaced before it is
    // captured.
    if (!(period > 0)) {
        log("action: elasticOut period %g is not positive; using 0.3", period);
        p = 0.3;
    }
    return eased(action, "elasticOut", [p](double t) { return curve::elasticOut(t, p); });
}

}  // namespace eng::act
