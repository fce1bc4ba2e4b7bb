// Ease curves and eased actions.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/action/Drive.h"

using namespace eng;

namespace {

// Checks the ease curves twice: as plain functions from 0..1, sampled at a thousand points for
// their ends and shape, and wrapped around a one-second move, where the node's position at half
// time shows which curve was applied. A last test covers a rate that is not positive. Steps are
// 1/60 s, so half a second is 30 of them.
struct CurveCase {
    const char* name;
    std::function<double(double)> f;
    bool monotonic;   // never turns back
    bool overshoots;  // goes past 1 somewhere
};

TEST(Ease, CurvesPinTheirEndsAndKeepTheirShape) {
    namespace c = act::curve;
    const CurveCase cases[] = {
        {"in 2", [](double t) { return c::in(t, 2); }, true, false},
        {"in 0.5", [](double t) { return c::in(t, 0.5); }, true, false},
        {"out 2", [](double t) { return c::out(t, 2); }, true, false},
        {"out 3", [](double t) { return c::out(t, 3); }, true, false},
        {"inOut 2", [](double t) { return c::inOut(t, 2); }, true, false},
        {"inOut 3", [](double t) { return c::inOut(t, 3); }, true, false},
        {"sineIn", c::sineIn, true, false},
        {"sineOut", c::sineOut, true, false},
        {"sineInOut", c::sineInOut, true, false},
        {"bounceOut", c::bounceOut, false, false},
        {"elasticOut 0.3", [](double t) { return c::elasticOut(t, 0.3); }, false, true},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The ends are compared without a tolerance, so a curve that merely comes close to 0 or 1
        // fails.
        EXPECT_EQ(k.f(0), 0.0);
        EXPECT_EQ(k.f(1), 1.0);
        double prev = 0, most = 0;
        bool turnedBack = false;
        for (int i = 1; i <= 1000; ++i) {
            double v = k.f(i / 1000.0);
            // The margin keeps rounding noise from counting as a turn, and |= remembers a single
            // turn to the end.
            turnedBack |= v < prev - 1e-12;
            most = std::max(most, v);
            if (!k.overshoots) {
                ASSERT_TRUE(v >= 0 && v <= 1 + 1e-12) << "t " << i / 1000.0;
            }
            prev = v;
        }
        // This works both ways: bounceOut must turn back somewhere, and the monotonic curves must
        // not. The overshoot check below is just as strict.
        EXPECT_EQ(turnedBack, !k.monotonic);
        EXPECT_EQ(most > 1, k.overshoots);
    }
}

struct EasedCase {
    const char* name;
    std::function<Ref<TimedAction>(Ref<Action>)> wrap;
    float atHalf;  // x of a move from 0 to 100 over 1 s, after 0.5 s
};

TEST(Ease, EasedMovesFollowTheCurveAndEndExactlyOnTime) {
    // At t = 0.5, easeIn 2 gives 0.5^2 = 0.25 and so x = 25, while easeOut 2 gives 0.5^(1/2) =
    // 0.7071. elasticOut is already past the target there.
    const EasedCase cases[] = {
        {"easeIn 2", [](auto a) { return act::easeIn(a, 2); }, 25},
        {"easeOut 2", [](auto a) { return act::easeOut(a, 2); }, 70.7107f},
        {"easeInOut 2", [](auto a) { return act::easeInOut(a, 2); }, 50},
        {"sineIn", [](auto a) { return act::sineIn(a); }, 29.2893f},
        {"sineOut", [](auto a) { return act::sineOut(a); }, 70.7107f},
        {"sineInOut", [](auto a) { return act::sineInOut(a); }, 50},
        {"bounceOut", [](auto a) { return act::bounceOut(a); }, 76.5625f},
        {"elasticOut", [](auto a) { return act::elasticOut(a); }, 101.5625f},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        auto a = c.wrap(act::moveTo(1.0f, {100, 0}));
        a->start(node.get());
        drive::frames(*a, 30);
        EXPECT_NEAR(node->position().x, c.atHalf, 1e-3);
        // Counted from the half, so 30 more steps make the full second: easing bends the path but
        // not the duration.
        EXPECT_EQ(drive::framesUntilDone(*a), 30);
        EXPECT_EQ(node->position(), Vec2(100, 0));
    }
}

TEST(Ease, ABadRateIsLoggedAndMovesEvenly) {
    drive::LogCapture log;
    auto node = Node::create();
    auto a = act::easeOut(act::moveBy(1.0f, {100, 0}), 0);
    // The rate is checked when the action is built, before it starts. The move then runs evenly:
    // 15 of 60 steps give 25.
    EXPECT_TRUE(log.has("easeOut rate 0 is not positive"));
    a->start(node.get());
    drive::frames(*a, 15);
    EXPECT_NEAR(node->position().x, 25, 1e-3);
}

}  // namespace
