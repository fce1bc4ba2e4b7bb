// Where moves, jumps and curves take a node, and the other property changes.
#include <gtest/gtest.h>

#include <functional>

#include "tests/engine/action/Drive.h"

using namespace eng;

namespace {

// Runs position, scale, rotation and opacity actions on a bare node in 1/60-s steps and checks
// where they stand midway and at the end. The tables hold functions that build an action, so each
// case gets a fresh one after its node has been put in its starting state; that order matters,
// because relative actions begin from the state they find. Other cases move the node by hand while
// an action runs.
struct EndCase {
    const char* name;
    Vec2 start;
    std::function<Ref<TimedAction>()> make;
    Vec2 end;
};

TEST(Path, MovesJumpsAndCurvesEndExactlyOnTheirTargets) {
    // Most of these decimals have no exact float form, so adding up small steps could drift off
    // the target; the end is compared with == and leaves no room for that.
    const Vec2 s1{600.3f, 551.1f}, s2{1.1f, 2.2f};
    const EndCase cases[] = {
        {"moveTo",
         {0.1f, 0.7f},
         [] {
             return act::moveTo(0.3f, {0.3f, 0.1f});
         },
         {0.3f, 0.1f}},
        {"moveBy", s2,
         [] {
             return act::moveBy(0.3f, {0.7f, -0.3f});
         },
         s2 + Vec2(0.7f, -0.3f)},
        {"jumpBy", s1,
         [] {
             return act::jumpBy(0.5f, {10, 0}, 10, 3);
         },
         s1 + Vec2(10, 0)},
        {"jumpTo",
         s1,
         [] {
             return act::jumpTo(0.5f, {625.3f, 551.7f}, 30, 2);
         },
         {625.3f, 551.7f}},
        {"bezierTo",
         {490.7f, 355.2f},
         [] {
             return act::bezierTo(0.4f, {495, 350}, {495, 350}, {480, 359});
         },
         {480, 359}},
        {"bezierBy", s2,
         [] {
             return act::bezierBy(0.3f, {10, 20}, {30, 20}, {40.3f, 0.1f});
         },
         s2 + Vec2(40.3f, 0.1f)},
        {"eased bezierTo",
         s2,
         [] {
             return act::sineIn(act::bezierTo(0.2f, {936, 436}, {869, 455}, {830, 345}));
         },
         {830, 345}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        node->setPosition(c.start);
        auto a = c.make();
        a->start(node.get());
        // Rounded rather than cut off, since a duration such as 0.3f times 60 may fall a hair
        // short of 18.
        EXPECT_EQ(drive::framesUntilDone(*a), int(std::lround(a->duration() * 60)));
        EXPECT_EQ(node->position(), c.end);
    }
}

TEST(Path, JumpsHopAboveTheLineAndCurvesPassTheirMidpoint) {
    auto node = Node::create();
    node->setPosition(100, 50);
    // Two hops of 10 over 0.4 s: tops at frames 6 and 18, ground at 12.
    auto jump = act::jumpBy(0.4f, {24, 0}, 10, 2);
    jump->start(node.get());
    drive::frames(*jump, 6);
    EXPECT_NEAR(node->position().y, 60, 1e-3);
    // Sideways the jump is even: 6 of 24 steps cover a quarter of the 24, so 100 becomes 106.
    EXPECT_NEAR(node->position().x, 106, 1e-3);
    drive::frames(*jump, 6);
    EXPECT_NEAR(node->position().y, 50, 1e-3);
    drive::frames(*jump, 6);
    EXPECT_NEAR(node->position().y, 60, 1e-3);

    // A cubic's midpoint is (p0 + 3 c1 + 3 c2 + end) / 8.
    node->setPosition(0, 0);
    auto curve = act::bezierTo(0.4f, {200, -400}, {250, 300}, {66, 701});
    curve->start(node.get());
    // 12 of 24 steps is the midpoint. With p0 at zero, x is (600 + 750 + 66) / 8 = 177 and y is
    // (-1200 + 900 + 701) / 8 = 50.125.
    drive::frames(*curve, 12);
    EXPECT_NEAR(node->position().x, (3 * 200 + 3 * 250 + 66) / 8.f, 1e-2);
    EXPECT_NEAR(node->position().y, (3 * -400 + 3 * 300 + 701) / 8.f, 1e-2);
}

TEST(Path, RelativeMovesAddUpWithOtherMovers) {
    // Two moveBy's at once add up.
    auto node = Node::create();
    // Both write the same position in each step, so each must add its own share instead of setting
    // an absolute place, or one would wipe out the other.
    auto both = act::spawn(act::moveBy(0.1f, {10, 0}), act::moveBy(0.1f, {0, 10}));
    both->start(node.get());
    drive::framesUntilDone(*both);
    EXPECT_NEAR(node->position().x, 10, 1e-4);
    EXPECT_NEAR(node->position().y, 10, 1e-4);

    // A drag midway is kept: the move goes on from where it was put.
    node->setPosition(0, 0);
    auto move = act::moveBy(0.1f, {60, 0});
    move->start(node.get());
    drive::frames(*move, 3);
    // Three of six steps have brought x to 30. The drag makes it 130, and the remaining 30 end at
    // 160.
    node->setPosition(node->position() + Vec2(100, 0));
    drive::framesUntilDone(*move);
    EXPECT_NEAR(node->position().x, 160, 1e-3);

    // A moveTo owns the position and still lands on its target.
    auto to = act::moveTo(0.1f, {60, 0});
    to->start(node.get());
    drive::frames(*to, 3);
    // Unlike the drag above, this one is lost: the next step places the node on the line to the
    // target again.
    node->setPosition(-500, 0);
    drive::framesUntilDone(*to);
    EXPECT_EQ(node->position(), Vec2(60, 0));
}

// The reader returns a float for every property, so one loop can check scale, angle and opacity
// alike.
struct PropertyCase {
    const char* name;
    std::function<void(Node&)> setup;
    std::function<Ref<TimedAction>()> make;
    std::function<float(const Node&)> read;
    float atHalf, atEnd;
};

TEST(Path, ScaleRotateAndFadeGoFromTheValueAtTheirStart) {
    auto sx = [](const Node& n) { return n.scaleX(); };
    auto sy = [](const Node& n) { return n.scaleY(); };
    auto rot = [](const Node& n) { return n.rotation(); };
    auto alpha = [](const Node& n) { return float(n.opacity()); };
    // By multiplies or adds, To names the end value: scaleBy 2 takes 1.5 to 3, passing 2.25.
    // rotateTo from 350 to 10 turns back through 180 instead of 20 degrees forward, and fadeIn
    // rises from the current 55, not from 0.
    const PropertyCase cases[] = {
        {"scaleBy multiplies", [](Node& n) { n.setScale(1.5f); },
         [] { return act::scaleBy(0.2f, 2); }, sx, 2.25f, 3},
        {"scaleTo one axis flat", [](Node& n) { n.setScale(1.0f); },
         [] { return act::scaleTo(0.2f, 1, 0); }, sy, 0.5f, 0},
        {"rotateTo goes the long way back", [](Node& n) { n.setRotation(350); },
         [] { return act::rotateTo(0.2f, 10); }, rot, 180, 10},
        {"rotateBy", [](Node& n) { n.setRotation(-12); }, [] { return act::rotateBy(0.2f, 24); },
         rot, 0, 12},
        {"fadeIn", [](Node& n) { n.setOpacity(55); }, [] { return act::fadeIn(0.2f); }, alpha, 155,
         255},
        {"fadeTo from half", [](Node& n) { n.setOpacity(100); },
         [] { return act::fadeTo(0.2f, 200); }, alpha, 150, 200},
        {"fadeOut", [](Node& n) { n.setOpacity(200); }, [] { return act::fadeOut(0.2f); }, alpha,
         100, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = Node::create();
        c.setup(*node);
        auto a = c.make();
        a->start(node.get());
        // Each case lasts 0.2 s, or 12 steps, so this is the half and six more must finish it.
        drive::frames(*a, 6);
        EXPECT_NEAR(c.read(*node), c.atHalf, 1e-3);
        EXPECT_EQ(drive::framesUntilDone(*a), 6);
        EXPECT_EQ(c.read(*node), c.atEnd);
    }
}

}  // namespace
