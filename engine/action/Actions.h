#pragma once
// Making actions. Every timeline of the app is built from these:
//
//   node->run(act::forever(act::sequence(act::scaleTo(0.8f, 1.1f), act::scaleTo(0.8f, 1.0f))));
//
// "To" actions read the node's value when they start (so two moveTo's in a
// sequence work); "By" actions are relative to the value at their start.
// Durations are seconds, angles degrees (clockwise positive), opacity 0..255.
//
// An action runs on one node at a time: make a new one for each node (an
// Animation, being data, may be shared). A bad argument is logged and the
// action does the nearest harmless thing.
#include <concepts>
#include <functional>
#include <vector>

#include "engine/action/Action.h"
#include "engine/action/Animation.h"
#include "engine/base/Geometry.h"

namespace eng::act {

using Timed = Ref<TimedAction>;

// ---- changes over time
Timed moveTo(float duration, Vec2 position);
// Relative moves (moveBy, jumpBy, bezierBy) add up with whatever else moves
// the node meanwhile (another action, a drag) instead of pulling it back.
Timed moveBy(float duration, Vec2 delta);
Timed scaleTo(float duration, float scale);
Timed scaleTo(float duration, float scaleX, float scaleY);
// Multiplies the scale at the start.
Timed scaleBy(float duration, float factor);
Timed scaleBy(float duration, float factorX, float factorY);
// Turns to exactly `degrees` (no short way round: from 350 to 10 turns back 340).
Timed rotateTo(float duration, float degrees);
Timed rotateBy(float duration, float degrees);
Timed fadeIn(float duration);
Timed fadeOut(float duration);
Timed fadeTo(float duration, int opacity);
// `jumps` hops of `height` above the straight line, ending exactly on the target.
Timed jumpBy(float duration, Vec2 delta, float height, int jumps);
Timed jumpTo(float duration, Vec2 position, float height, int jumps);
// Cubic Bézier from the node's position. By: points relative to the start;
// To: points in the parent's space. Ends exactly on `end`.
Timed bezierBy(float duration, Vec2 control1, Vec2 control2, Vec2 end);
Timed bezierTo(float duration, Vec2 control1, Vec2 control2, Vec2 end);
Timed delay(float duration);
// Plays the animation's frames on a sprite (logged and ignored on other nodes).
Timed animate(Ref<Animation> animation);

// ---- instants (zero length; each takes effect once per start)
Timed show();
Timed hide();
Timed place(Vec2 position);
Timed flipX(bool flipped);  // on a Sprite
Timed call(std::function<void()> fn);
Timed call(std::function<void(Node*)> fn);  // with the node
Timed removeSelf(bool cleanup = true);

// ---- composites. Null parts are logged and left out.
// One after another; time left over by a part goes on into the next within the same step.
Timed sequence(std::vector<Ref<Action>> parts);
template <class... Parts>
requires(std::convertible_to<Parts, Ref<Action>>&&...) Timed sequence(Parts&&... parts) {
    return sequence(std::vector<Ref<Action>>{Ref<Action>(std::forward<Parts>(parts))...});
}
// All at once; ends with its longest part.
Timed spawn(std::vector<Ref<Action>> parts);
template <class... Parts>
requires(std::convertible_to<Parts, Ref<Action>>&&...) Timed spawn(Parts&&... parts) {
    return spawn(std::vector<Ref<Action>>{Ref<Action>(std::forward<Parts>(parts))...});
}
// `times` rounds, restarting the part each round (a zero-length part runs all
// its rounds in one step).
Timed repeat(Ref<Action> action, int times);
// Never ends. A zero-length body runs once a step.
Timed forever(Ref<Action> action);

// ---- eases: the inner action's progress mapped through a curve (f(0) = 0, f(1) = 1)
Timed easeIn(Ref<Action> action, float rate);
Timed easeOut(Ref<Action> action, float rate);
Timed easeInOut(Ref<Action> action, float rate);
Timed sineIn(Ref<Action> action);
Timed sineOut(Ref<Action> action);
Timed sineInOut(Ref<Action> action);
Timed bounceOut(Ref<Action> action);
Timed elasticOut(Ref<Action> action, float period = 0.3f);

// The curves themselves, t in 0..1.
namespace curve {
double in(double t, double rate);
double out(double t, double rate);
double inOut(double t, double rate);
double sineIn(double t);
double sineOut(double t);
double sineInOut(double t);
double bounceOut(double t);
double elasticOut(double t, double period);
}  // namespace curve

}  // namespace eng::act
