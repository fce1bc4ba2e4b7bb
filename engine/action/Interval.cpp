// Actions that change one property of the node over their duration.
#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace eng::act {

namespace {

// Exact at both ends, so "To" actions land on their target.
Vec2 lerp(Vec2 a, Vec2 b, float t) {
    // std::lerp goes on past the ends as well, so an eased t outside 0..1 overshoots: from 0 to
    // 10, t = 1.2 gives 12.
    return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t)};
}

// A path relative to the start position. Relative paths ("By") absorb changes made
// by others since their last update, so two of them, or one and a drag, add up;
// absolute ones ("To") own the position and end exactly on the target.
class Path : public TimedAction {
  public:
    Path(float duration, bool relative) : TimedAction(duration), relative_(relative) {
        callsOut_ = false;
    }

    // With no target from_ and last_ keep their old values, which does no harm because update
    // returns early as well.
    void start(Node* target) override {
        TimedAction::start(target);
        if (!target) return;
        // Both must begin equal: the first relative update takes any gap between the node's
        // position and last_ as a move made by someone else.
        from_ = last_ = target->position();
        begin(from_);
    }

    void update(float t) override {
        if (!target_) return;
        // Whatever the node has moved since last_ was set shifts the start of the path. A move by
        // 100 from x = 0 sets 50 at t = 0.5; if a drag then puts the node at 60, from_ becomes 10
        // and the move ends at 110.
        if (relative_) from_ += target_->position() - last_;
        last_ = relative_ ? from_ + offset(t) : at(t);
        target_->setPosition(last_);
    }

  protected:
    // Called on each start with a target, after from_ is stored, for paths that must work
    // something out from the starting point.
    virtual void begin(Vec2 /*from*/) {}
    // Relative paths: displacement from the start; offset(1) is the whole move.
    virtual Vec2 offset(float t) const = 0;
    // Absolute paths: the point itself.
    virtual Vec2 at(float t) const { return from_ + offset(t); }

    bool relative_;
    // from_ is fixed for absolute paths but drifts with outside moves for relative ones; last_ is
    // the position this path set most recently.
    Vec2 from_, last_;
};

class Move : public Path {
  public:
    Move(float duration, Vec2 value, bool relative) : Path(duration, relative), value_(value) {}

    int stepCount() const override { return 1; }
    // Stores the progress (from_, last_) beside the value, so a program can carry on a move
    // already under way; changeAs in ProgramStepper.h repeats update's arithmetic on them.
    void writeStep(ActionSteps& program, int at) const override {
        Step& s = program.at(at);
        writeCommon(s, ActionProgram::Kind::Move);
        s.set(ActionProgram::kRelative, relative_);
        s.move.from = from_, s.move.last = last_, s.move.value = value_;
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        // Only what stepping changes is read back; value_ and relative_ stay as constructed.
        from_ = program.at(at).move.from, last_ = program.at(at).move.last;
    }

  protected:
    Vec2 offset(float t) const override { return value_ * t; }
    // Replaces Path's from_ + offset(t), which would treat the target position in value_ as a
    // displacement.
    Vec2 at(float t) const override { return lerp(from_, value_, t); }

  private:
    Vec2 value_;
};

class Jump : public Path {
  public:
    Jump(float duration, Vec2 value, float height, int jumps, bool relative)
        : Path(duration, relative), value_(value), height_(height), jumps_(jumps) {
        // With 0 jumps the hop below would stay at 0 and the path would never leave the ground.
        if (jumps_ < 1) {
            log("action: jump with %d jumps; jumping once", jumps);
            jumps_ = 1;
        }
    }

  protected:
    // An absolute jump knows its displacement only once the start is known: to x = 100 from x = 30
    // is a delta of 70.
    void begin(Vec2 from) override { delta_ = relative_ ? value_ : value_ - from; }

    Vec2 offset(float t) const override {
        // The fraction of the current hop: with 2 jumps, t = 0.75 gives 1.5, so hop is 0.5, the
        // top of the second one. At t = 1 the remainder is 0, so the lift is gone on landing.
        double hop = std::fmod(double(t) * jumps_, 1.0);
        // A parabola that is 0 at both ends of a hop and equals height_ in its middle: 4 * height_
        // * 0.5 * 0.5.
        double lift = 4.0 * height_ * hop * (1.0 - hop);
        return {float(delta_.x * double(t)), float(delta_.y * double(t) + lift)};
    }
    // from_ + (value_ - from_) can be off by float rounding, so the end returns the target itself.
    // An eased t beyond 1 still follows the formula.
    Vec2 at(float t) const override { return t == 1.0f ? value_ : from_ + offset(t); }

  private:
    Vec2 value_, delta_;
    float height_;
    int jumps_;
};

class Bezier : public Path {
  public:
    Bezier(float duration, Vec2 c1, Vec2 c2, Vec2 end, bool relative)
        : Path(duration, relative), c1_(c1), c2_(c2), end_(end) {}

  protected:
    // Starts the curve at the origin, so control points and end count as displacements from the
    // node's start.
    Vec2 offset(float t) const override { return point({}, t); }
    // With absolute control points the start weighs (1 - t)^3 = 0 at the end: exact.
    Vec2 at(float t) const override { return point(from_, t); }

  private:
    Vec2 point(Vec2 p0, float tf) const {
        double t = tf, u = 1.0 - t;
        // The cubic Bezier weights, which add up to 1. At t = 0.5 they are 0.125, 0.375, 0.375 and
        // 0.125, so x values 0, 0, 100, 100 give 50.
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return {float(a * p0.x + b * c1_.x + c * c2_.x + d * end_.x),
                float(a * p0.y + b * c1_.y + c * c2_.y + d * end_.y)};
    }
    Vec2 c1_, c2_, end_;
};

// Unlike a relative Path, both ends are fixed at start and each update overwrites the node's
// scale, so changes made by others meanwhile are not absorbed.
class Scale : public TimedAction {
  public:
    Scale(float duration, float sx, float sy, bool relative)
        : TimedAction(duration), value_(sx, sy), relative_(relative) {
        callsOut_ = false;
    }

    void start(Node* target) override {
        TimedAction::start(target);
        if (!target) return;
        from_ = {target->scaleX(), target->scaleY()};
        // Relative scaling multiplies: a node at 2 scaled by 1.5 ends at 3, and one at 0 stays at
        // 0.
        to_ = relative_ ? Vec2(from_.x * value_.x, from_.y * value_.y) : value_;
    }
    void update(float t) override {
        if (!target_) return;
        Vec2 s = lerp(from_, to_, t);
        target_->setScale(s.x, s.y);
    }

    int stepCount() const override { return 1; }
    void writeStep(ActionSteps& program, int at) const override {
        Step& s = program.at(at);
        writeCommon(s, ActionProgram::Kind::Scale);
        s.set(ActionProgram::kRelative, relative_);
        // to_ is stored too, since for a relative scale it depends on the scale the node had at
        // start.
        s.scale.value = value_, s.scale.from = from_, s.scale.to = to_;
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        from_ = program.at(at).scale.from, to_ = program.at(at).scale.to;
    }

  private:
    Vec2 value_, from_, to_;
    bool relative_;
};

class Rotate : public TimedAction {
  public:
    Rotate(float duration, float degrees, bool relative)
        : TimedAction(duration), value_(degrees), relative_(relative) {
        callsOut_ = false;
    }

    void start(Node* target) override {
        TimedAction::start(target);
        if (!target) return;
        from_ = target->rotation();
        // Angles are plain numbers here, with no wrapping or shortest way round: from 350 to 10
        // turns back through 180, while 350 by 20 ends at 370.
        to_ = relative_ ? from_ + value_ : value_;
    }
    void update(float t) override {
        if (target_) target_->setRotation(std::lerp(from_, to_, t));
    }

    int stepCount() const override { return 1; }
    void writeStep(ActionSteps& program, int at) const override {
        Step& s = program.at(at);
        writeCommon(s, ActionProgram::Kind::Rotate);
        s.set(ActionProgram::kRelative, relative_);
        s.rotate = {value_, from_, to_};
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        from_ = program.at(at).rotate.from, to_ = program.at(at).rotate.to;
    }

  private:
    float value_, from_ = 0, to_ = 0;
    bool relative_;
};

class Fade : public TimedAction {
  public:
    // Out-of-range targets are logged with the value as given, then clamped: 300 becomes 255.
    Fade(float duration, int opacity) : TimedAction(duration) {
        callsOut_ = false;
        if (opacity < 0 || opacity > 255) {
            log("action: opacity %d outside 0..255; clamped", opacity);
            opacity = std::clamp(opacity, 0, 255);
        }
        to_ = float(opacity);
    }

    void start(Node* target) override {
        TimedAction::start(target);
        // A fade begins at whatever opacity the node has, so fading in a half-visible node does
        // not first hide it.
        if (target) from_ = target->opacity();
    }
    void update(float t) override {
        if (!target_) return;
        // Eases may overshoot; opacity cannot.
        float o = std::clamp(std::lerp(from_, to_, t), 0.0f, 255.0f);
        // Rounds to nearest, where a bare cast would turn 254.9 into 254. The clamp has to come
        // before the narrowing, as 260 would wrap to 4 in a uint8_t.
        target_->setOpacity(uint8_t(std::lround(o)));
    }

    int stepCount() const override { return 1; }
    void writeStep(ActionSteps& program, int at) const override {
        Step& s = program.at(at);
        writeCommon(s, ActionProgram::Kind::Fade);
        s.fade = {from_, to_};
    }
    void readStep(const ActionSteps& program, int at) override {
        TimedAction::readStep(program, at);
        // to_ is settled in the constructor and does not depend on the node, so only the start is
        // read back.
        from_ = program.at(at).fade.from;
    }

  private:
    float from_ = 0, to_;
};

class Wait : public TimedAction {
  public:
    explicit Wait(float duration) : TimedAction(duration) { callsOut_ = false; }
    void update(float) override {}
    int stepCount() const override { return 1; }  // TimedAction's own step is a wait's
};

}  // namespace

Timed moveTo(float duration, Vec2 position) {
    return make<Move>(duration, position, false);
}
Timed moveBy(float duration, Vec2 delta) {
    return make<Move>(duration, delta, true);
}

Timed scaleTo(float duration, float scale) {
    return scaleTo(duration, scale, scale);
}
Timed scaleTo(float duration, float scaleX, float scaleY) {
    return make<Scale>(duration, scaleX, scaleY, false);
}
Timed scaleBy(float duration, float factor) {
    return scaleBy(duration, factor, factor);
}
Timed scaleBy(float duration, float factorX, float factorY) {
    return make<Scale>(duration, factorX, factorY, true);
}

Timed rotateTo(float duration, float degrees) {
    return make<Rotate>(duration, degrees, false);
}
Timed rotateBy(float duration, float degrees) {
    return make<Rotate>(duration, degrees, true);
}

Timed fadeIn(float duration) {
    return make<Fade>(duration, 255);
}
Timed fadeOut(float duration) {
    return make<Fade>(duration, 0);
}
Timed fadeTo(float duration, int opacity) {
    return make<Fade>(duration, opacity);
}

Timed jumpBy(float duration, Vec2 delta, float height, int jumps) {
    return make<Jump>(duration, delta, height, jumps, true);
}
Timed jumpTo(float duration, Vec2 position, float height, int jumps) {
    return make<Jump>(duration, position, height, jumps, false);
}

// All three points are relative to the node's position at start; bezierTo takes them as positions
// instead.
Timed bezierBy(float duration, Vec2 control1, Vec2 control2, Vec2 end) {
    return make<Bezier>(duration, control1, control2, end, true);
}
Timed bezierTo(float duration, Vec2 control1, Vec2 control2, Vec2 end) {
    return make<Bezier>(duration, control1, control2, end, false);
}

Timed delay(float duration) {
    return make<Wait>(duration);
}

}  // namespace eng::act
