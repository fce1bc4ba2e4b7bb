// Callbacks that pull the ground from under the action running them, and bad
// arguments. Run under the sanitizers, these prove nothing freed is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/scene/Sprite.h"
#include "tests/engine/action/Drive.h"

using namespace eng;
using drive::kFrame;

namespace {

// One way of pulling the node out from under its action. The parts built by make capture the
// counter by reference, so the counter must outlive the action; the test declares it first for
// that reason.
struct RemovalCase {
    const char* name;
    // Built around the count of parts that ran after the removal.
    std::function<Ref<TimedAction>(int& after)> make;
    // The step, counted from 1, in which the removing part runs. Both cases wait 0.05 s first,
    // which is three frames of 1/60 s.
    int removalFrame;
};

TEST(Safety, ACallbackMayRemoveAndFreeTheNodeItRunsOn) {
    const RemovalCase cases[] = {
        {"in a sequence",
         [](int& after) {
             // The move ends in frame 3 and the removal runs in that same step. The counter and
             // the second move behind it must then stay untouched, although time-wise the counter
             // would be due at once.
             return act::sequence(act::moveBy(0.05f, {30, 0}), act::removeSelf(),
                                  act::call([&after] { ++after; }), act::moveBy(0.1f, {9, 9}));
         },
         3},
        {"deep in a spawn of a repeat",
         [](int& after) {
             // The order of the parts matters. The forever part counts in frames 1 and 2, but in
             // frame 3 the repeat comes before it in the spawn and removes the node, so the count
             // has to stay at 2.
             return act::spawn(
                 act::repeat(act::sequence(act::delay(0.05f),
                                           act::call([](Node* n) { n->removeFromParent(); }),
                                           act::call([&after] { ++after; })),
                             3),
                 act::moveBy(0.2f, {60, 0}), act::forever(act::call([&after] { ++after; })));
         },
         3},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = Node::create();
        int after = 0;
        // This handle keeps the action alive after its node is gone, so that the test can go on
        // stepping it.
        auto a = c.make(after);
        {
            // The inner scope drops the test's own handle to the child. From then on removing it
            // from the parent destroys it, in the middle of the step.
            auto child = Node::create();
            parent->add(child);
            child->run(a);
        }
        // Taken as a baseline because the parent is alive too; the test relies on the difference
        // of one, not on the total.
        int nodes = objects::live<Node>();
        drive::frames(*a, c.removalFrame - 1);
        int before = after;  // the forever part has counted each frame so far
        a->step(kFrame);
        EXPECT_TRUE(a->isDone());
        EXPECT_TRUE(parent->children().empty());
        EXPECT_EQ(objects::live<Node>(), nodes - 1);  // the parent held the only handle
        drive::frames(*a, 5);
        EXPECT_EQ(after, before);  // nothing after the removal ran, then or later
    }
}

// The callback captures the variable a by reference and reads it when it runs, by which time the
// finished tree has been assigned to it.
TEST(Safety, ACallbackMayStopItsOwnAction) {
    auto node = Node::create();
    Ref<TimedAction> a;
    int after = 0;
    a = act::spawn(act::sequence(act::delay(0.05f), act::call([&] { node->stopAction(a); }),
                                 act::call([&] { ++after; })),
                   act::moveBy(0.2f, {60, 0}));
    node->run(a);
    // The move covers 60 in 12 frames, so 5 a frame. It gets frames 1 and 2 and is then cut off,
    // which leaves x at 10; frames 4 and 5 step an action that is already done.
    drive::frames(*a, 5);
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(after, 0);
    // Stopped in frame 3 before the move (the later part) took that frame.
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    EXPECT_EQ(node->actionCount(), 0u);
}

// Only the first call restarts the action. Without that guard the new run would stop and restart
// itself again when it reached the callback.
TEST(Safety, ACallbackMayStopAndRestartItsOwnAction) {
    auto node = Node::create();
    Ref<TimedAction> a;
    int calls = 0;
    a = act::sequence(act::call([&] {
                          if (++calls == 1) {
                              node->stopAction(a);
                              node->run(a);
                          }
                      }),
                      act::moveBy(0.1f, {60, 0}));
    node->run(a);
    // The count is still 1 after this step, so running the action again from inside its callback
    // must not step the new run at once.
    a->step(kFrame);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->position().x, 0);  // the rest of the old run did not go on
    // The new run passes the callback in its first frame at no cost in time and then moves for 0.1
    // s, so it takes 6 frames and brings the count to 2.
    EXPECT_EQ(drive::framesUntilDone(*a), 6);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(node->position().x, 60);
}

// Stopping all actions releases the last handle while step() is still on the stack, so the action
// has to stay alive until that call returns.
TEST(Safety, AnActionDroppedByItsOwnCallbackFinishesTheStep) {
    auto node = Node::create();
    TimedAction* raw;
    {
        auto a =
            act::sequence(act::call([&] { node->stopAllActions(); }), act::moveBy(0.1f, {60, 0}));
        raw = a.get();
        node->run(a);  // the node now holds the only handle
    }
    // The raw pointer may dangle once this returns, which is why the checks below ask only the
    // node.
    raw->step(kFrame);
    EXPECT_EQ(node->actionCount(), 0u);
    EXPECT_EQ(node->position().x, 0);
}

// A wrong argument, a piece of the message it must log, and the effect the action still has.
struct BadCase {
    const char* name;
    std::function<Ref<TimedAction>()> make;
    const char* logged;
    float x;  // where the node ends up after 30 frames
};

TEST(Safety, BadArgumentsAreLoggedAndDoTheNearestHarmlessThing) {
    // The final x tells how much of the action survives. A null part is left out and its
    // neighbours still move 10 each, giving 20; a part given twice to a spawn plays once, giving
    // 10 and not 20; a bad duration or jump count still covers the full 10.
    const BadCase cases[] = {
        {"null part",
         [] {
             return act::sequence(
                 {act::moveBy(0.1f, {10, 0}), nullptr, act::moveBy(0.1f, {10, 0})});
         },
         "sequence part 1 is null", 20},
        {"same part twice in a spawn",
         [] {
             auto m = act::moveBy(0.1f, {10, 0});
             return act::spawn(m, m);
         },
         "spawn part 1 appears twice", 10},
        {"empty sequence", [] { return act::sequence(); }, "sequence with no parts", 0},
        {"repeat of nothing", [] { return act::repeat(nullptr, 3); }, "repeat of nothing", 0},
        {"repeat no times",
         [] {
             return act::repeat(act::moveBy(0.1f, {10, 0}), 0);
         },
         "repeat 0 times", 0},
        {"forever of nothing", [] { return act::forever(nullptr); }, "forever of nothing", 0},
        {"ease of nothing", [] { return act::sineIn(nullptr); }, "sineIn of nothing", 0},
        {"negative duration",
         [] {
             return act::moveBy(-1, {10, 0});
         },
         "duration -1 is not a time", 10},
        {"duration not a number",
         [] {
             return act::moveBy(std::nanf(""), {10, 0});
         },
         "is not a time", 10},
        {"no jumps",
         [] {
             return act::jumpBy(0.1f, {10, 0}, 5, 0);
         },
         "jumping once", 10},
        {"opacity past 255", [] { return act::fadeTo(0.1f, 300); }, "opacity 300 outside 0..255",
         0},
        {"empty callback", [] { return act::call(std::function<void()>()); },
         "call without a function", 0},
        {"flipX on a plain node", [] { return act::flipX(true); }, "flipX needs a sprite", 0},
        {"animate without an animation", [] { return act::animate(nullptr); },
         "animate without an animation", 0},
        {"animate on a plain node",
         [] { return act::animate(make<Animation>(std::vector<Ref<SpriteFrame>>{nullptr}, 0.1f)); },
         "animate needs a sprite", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an earlier message from satisfying a later check. It
        // has to exist before make(), so that what is logged while building the action is caught
        // as well as what is logged while running it.
        drive::LogCapture log;
        auto node = Node::create();
        auto a = c.make();
        // Even a factory that was given nothing to wrap must return an action, so callers can
        // start the result without a null check.
        ASSERT_TRUE(a);
        a->start(node.get());
        drive::frames(*a, 30);
        EXPECT_TRUE(log.has(c.logged));
        EXPECT_NEAR(node->position().x, c.x, 1e-3);
    }
}

// The same action is used twice: after a start without a node it is simply done, and a later start
// on a real node must work as if nothing had happened.
TEST(Safety, StartingWithoutANodeOrSteppingBackIsLogged) {
    drive::LogCapture log;
    auto a = act::moveBy(0.1f, {10, 0});
    a->start(nullptr);
    a->step(kFrame);
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(log.has("started without a node"));

    auto node = Node::create();
    a->start(node.get());
    a->step(-1);
    EXPECT_TRUE(log.has("step of -1 s ignored"));
    EXPECT_EQ(drive::framesUntilDone(*a), 6);  // the bad step counted as no time
}

}  // namespace
