// When actions end, what they show on the frames in between, and how often
// their callbacks run.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/action/Drive.h"

using namespace eng;
using drive::kFrame;

namespace {

// For example 0.3 s is 18 frames and 100 s is 6000. An error summed over that many float steps
// must not push the end one frame early or late.
TEST(Timing, ActionsEndOnTheFrameTheirDurationNames) {
    // Float frames drift; every duration the app uses must still end on its frame.
    for (float seconds : {0.05f, 0.1f, 0.2f, 0.3f, 0.5f, 0.8f, 1.2f, 2.0f, 12.0f, 100.0f}) {
        auto node = Node::create();
        auto a = act::moveBy(seconds, {10, 0});
        a->start(node.get());
        EXPECT_EQ(drive::framesUntilDone(*a), int(std::lround(seconds * 60))) << seconds << " s";
        // Compared exactly, since the last frame has to put the node on its target and not merely
        // near it.
        EXPECT_EQ(node->position().x, 10) << seconds << " s";
    }
}

TEST(Timing, ACallbackAfterThreeTenthsRunsOnceOnFrame18) {
    auto node = Node::create();
    int calls = 0;
    auto a = act::sequence(act::moveBy(0.3f, {30, 0}), act::call([&] { ++calls; }));
    a->start(node.get());
    // Asserting before the end, at each of the 17 frames, catches an action that finishes early,
    // which a check on frame 18 alone would miss.
    for (int f = 1; f <= 17; ++f) {
        a->step(kFrame);
        ASSERT_FALSE(a->isDone()) << "frame " << f;
    }
    EXPECT_EQ(calls, 0);
    a->step(kFrame);
    EXPECT_TRUE(a->isDone());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->position(), Vec2(30, 0));
    drive::frames(*a, 3);  // stepping past the end changes nothing
    EXPECT_EQ(calls, 1);
}

// These two serve as the read pointer of a TimelineCase, which picks the value its probes compare.
float x(const Node& n) {
    return n.position().x;
}
float rotation(const Node& n) {
    return n.rotation();
}

struct Probe {
    int frame;
    float value;
};

// Probes must be in rising frame order, one per frame, and none after endFrame. The test walks
// them with a single index, so a misplaced probe would never match and would silently disable
// those behind it.
struct TimelineCase {
    const char* name;
    std::function<Ref<TimedAction>()> make;
    float (*read)(const Node&);
    int endFrame;
    std::vector<Probe> probes;
};

TEST(Timing, CompositesCarryTimeOverBetweenParts) {
    const TimelineCase cases[] = {
        {"the part after a mid-frame end gets the rest of that frame",
         [] {
             // The first move lasts 1.5 frames at 8 a frame, the second 3 frames at 10 a frame.
             // Frame 2 therefore shows 12 plus half a frame of the second, 17, and the 4.5 frames
             // in total end on frame 5.
             return act::sequence(act::moveBy(0.025f, {12, 0}), act::moveBy(0.05f, {30, 0}));
         },
         x,
         5,
         {{1, 8}, {2, 17}, {4, 37}, {5, 42}}},
        {"two moveTo's: the second starts where the first ended",
         [] {
             // The second target is the origin, so reading the start position too early, at 0,
             // would show no movement at all instead of 30 on frame 9.
             return act::sequence(act::moveTo(0.1f, {60, 0}), act::moveTo(0.1f, {0, 0}));
         },
         x,
         12,
         {{3, 30}, {6, 60}, {9, 30}, {12, 0}}},
        {"zero-length parts cost no frame",
         [] {
             // The first place takes effect before the move's share of frame 1, giving 5 + 10/6.
             // The last one runs in frame 6 as the move ends, so 15 is never seen.
             return act::sequence(act::place({5, 0}), act::moveBy(0.1f, {10, 0}),
                                  act::place({100, 0}));
         },
         x,
         6,
         {{1, 5 + 10 / 6.f}, {5, 5 + 50 / 6.f}, {6, 100}}},
        {"spawn ends with its longest part",
         [] { return act::spawn(act::rotateBy(0.1f, 60), act::delay(0.3f)); },
         rotation,
         18,
         {{3, 30}, {6, 60}, {17, 60}}},
        {"repeat of a rock: rotate by 3, then by -3, 4 times",
         [] {
             return act::repeat(act::sequence(act::rotateBy(0.05f, 3), act::rotateBy(0.05f, -3)),
                                4);
         },
         rotation,
         24,
         {{3, 3}, {6, 0}, {9, 3}, {21, 3}, {24, 0}}},
        {"repeat carries the leftover into the next round",
         [] {
             // A round lasts 1.5 frames, so four take 6. Rounding each round up to whole frames
             // would take 8.
             return act::repeat(act::moveBy(0.025f, {10, 0}), 4);
         },
         x,
         6,
         {{1, 20 / 3.f}, {2, 40 / 3.f}, {3, 20}, {6, 40}}},
        {"repeat restarts its sequence each round",
         [] {
             // A round is 6 frames. On its last one the move reaches 30 and the place puts the
             // node back in the same step, so frame 6 reads 0 and the next moveTo starts from 0
             // again.
             return act::repeat(
                 act::sequence(act::delay(0.05f), act::moveTo(0.05f, {30, 0}), act::place({0, 0})),
                 3);
         },
         x,
         18,
         {{3, 0}, {4, 10}, {5, 20}, {6, 0}, {9, 0}, {10, 10}, {17, 20}, {18, 0}}},
        {"sequence of a spawn and a repeat",
         [] {
             // The scale ends on frame 3 but the spawn lasts until its move ends on frame 6; only
             // then do the two rounds of -30 begin.
             return act::sequence(act::spawn(act::moveBy(0.1f, {60, 0}), act::scaleTo(0.05f, 2)),
                                  act::repeat(act::moveBy(0.05f, {-30, 0}), 2));
         },
         x,
         12,
         {{3, 30}, {6, 60}, {9, 30}, {12, 0}}},
        {"an ease maps the whole sequence's progress",
         [] {
             // Progress is squared over the whole 12 frames: half way gives 0.25 of 20, which is
             // 5, and three quarters gives 0.5625 of 20, which is 11.25. Easing the parts one by
             // one would show 10 on frame 6.
             return act::easeIn(
                 act::sequence(act::moveBy(0.1f, {10, 0}), act::moveBy(0.1f, {10, 0})), 2);
         },
         x,
         12,
         {{6, 5}, {9, 11.25f}, {12, 20}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        auto a = c.make();
        a->start(node.get());
        size_t next = 0;
        for (int f = 1; f <= c.endFrame; ++f) {
            // Checked before each step, and once more after the loop, so the action must end on
            // exactly endFrame.
            ASSERT_FALSE(a->isDone()) << "ended before frame " << f;
            a->step(kFrame);
            if (next < c.probes.size() && c.probes[next].frame == f) {
                EXPECT_NEAR(c.read(*node), c.probes[next].value, 1e-3) << "frame " << f;
                ++next;
            }
        }
        EXPECT_TRUE(a->isDone()) << "not done on frame " << c.endFrame;
    }
}

struct CallCase {
    const char* name;
    // The action, given the callback to put into it.
    std::function<Ref<TimedAction>(std::function<void()>)> make;
    // May run past endFrame, to show that no callback comes after the end.
    int frames;
    // One entry per call, so a frame in which the callback runs twice is listed twice.
    std::vector<int> callFrames;
    int endFrame;  // -1: never ends
};

TEST(Timing, CallbacksRunOncePerPassThroughThem) {
    const CallCase cases[] = {
        {"in a repeated sequence, once a round",
         [](auto cb) { return act::repeat(act::sequence(act::delay(0.1f), act::call(cb)), 3); },
         20,
         {6, 12, 18},
         18},
        {"a repeated instant runs all its rounds in one step",
         [](auto cb) { return act::repeat(act::call(cb), 5); },
         3,
         {1, 1, 1, 1, 1},
         1},
        {"forever with a zero-length body: once a step",
         [](auto cb) { return act::forever(act::call(cb)); },
         4,
         {1, 2, 3, 4},
         -1},
        {"forever of two instants",
         [](auto cb) { return act::forever(act::sequence(act::call(cb), act::call(cb))); },
         2,
         {1, 1, 2, 2},
         -1},
        {"forever with a timed body",
         [](auto cb) { return act::forever(act::sequence(act::delay(0.05f), act::call(cb))); },
         12,
         {3, 6, 9, 12},
         -1},
        {"forever at the end of a sequence starts in the frame the delay ends",
         [](auto cb) { return act::sequence(act::delay(0.05f), act::forever(act::call(cb))); },
         5,
         {3, 4, 5},
         -1},
        {"spawn runs its instants on the first step and waits for the delay",
         [](auto cb) { return act::spawn(act::call(cb), act::delay(0.1f), act::call(cb)); },
         8,
         {1, 1},
         6},
        {"repeat of a zero-length spawn",
         [](auto cb) { return act::repeat(act::spawn(act::call(cb), act::delay(0)), 2); },
         2,
         {1, 1},
         1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        std::vector<int> calls;
        // The callback captures this frame by reference, so the loop below must count with this
        // very variable. A callback run by start() would be recorded as frame 0 and fail the
        // comparison.
        int frame = 0, endedOn = -1;
        auto a = c.make([&] { calls.push_back(frame); });
        a->start(node.get());
        for (frame = 1; frame <= c.frames; ++frame) {
            a->step(kFrame);
            // Keeps the first frame on which the action is done; it stays at -1 for one that never
            // ends.
            if (endedOn < 0 && a->isDone()) endedOn = frame;
        }
        EXPECT_EQ(calls, c.callFrames);
        EXPECT_EQ(endedOn, c.endFrame);
    }
}

TEST(Timing, StoppingMidwayLeavesTheNodeAndARestartBeginsAfresh) {
    auto node = Node::create();
    auto a = act::sequence(act::moveTo(0.1f, {60, 0}), act::moveTo(0.1f, {60, 60}));
    a->start(node.get());
    // Six frames finish the first move, and three more take y half way from 0 to 60.
    drive::frames(*a, 9);
    ASSERT_NEAR(node->position().y, 30, 1e-3);

    a->stop();
    EXPECT_TRUE(a->isDone());
    Vec2 stoppedAt = node->position();
    drive::frames(*a, 3);
    EXPECT_EQ(node->position(), stoppedAt);

    // Started again, it runs from its first part, reading the node anew.
    a->start(node.get());
    // The first part now moves from (60, 30) towards (60, 0), so three of its six frames bring y
    // down to 15. A start position kept from the first run would give y 0 here.
    drive::frames(*a, 3);
    EXPECT_NEAR(node->position().y, 15, 1e-3);
    EXPECT_EQ(drive::framesUntilDone(*a), 9);
    EXPECT_EQ(node->position(), Vec2(60, 60));
}

}  // namespace
