// Plain actions that only their node holds are stepped as a compact program:
// the node must end up exactly where the action objects would have put it,
// frame by frame, also when someone looks at the action, stops it, or moves
// the node meanwhile; and so when the director steps a node's only program
// from its own list.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/action/ActionProgram.h"
#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

constexpr float kFrame = 1 / 60.f;

// A random tree of plain actions, the same for the same seed.
Ref<TimedAction> plainTree(std::mt19937& rnd, int depth) {
    auto pick = [&](int n) { return int(rnd() % unsigned(n)); };
    auto seconds = [&] { return float(pick(5)) * 0.1f + (pick(4) == 0 ? 0.f : 0.05f); };
    if (depth > 0 && pick(3) != 0) {
        std::vector<Ref<Action>> parts;
        int n = 1 + pick(4);  // four parts go past what a composite keeps inside itself
        for (int i = 0; i < n; ++i) parts.push_back(plainTree(rnd, depth - 1));
        switch (pick(5)) {
            case 4:
                return pick(2) ? act::sineInOut(act::sequence(parts))
                               : act::easeOut(act::spawn(parts), 1.5f + float(pick(3)));
            case 0:
                return act::sequence(parts);
            case 1:
                return act::spawn(parts);
            case 2:
                return act::repeat(act::sequence(parts), 1 + pick(3));
            default:
                return act::forever(act::sequence(parts));
        }
    }
    Vec2 v{float(pick(41) - 20), float(pick(41) - 20)};
    switch (pick(9)) {
        case 0:
            return act::moveBy(seconds(), v);
        case 1:
            return act::moveTo(seconds(), v);
        case 2:
            return act::rotateBy(seconds(), v.x * 9);
        case 3:
            return act::rotateTo(seconds(), v.y * 9);
        case 4:
            return act::scaleBy(seconds(), 1 + v.x / 40, 1 - v.y / 50);
        case 5:
            return act::scaleTo(seconds(), 1 + v.y / 30);
        case 6:
            return act::fadeTo(seconds(), 128 + int(v.x) * 6);
        case 7:
            return act::fadeIn(seconds());
        default:
            return act::delay(seconds());
    }
}

struct Pose {
    Vec2 position;
    float rotation, scaleX, scaleY;
    int opacity;
    size_t actions;
    bool operator==(const Pose&) const = default;
};

// What can happen to a node in the middle of its action.
enum class Meddle { None, Drag, LookUp, StopAll, RunAnother };

// How the actions are stepped: as objects, as programs each node steps, or
// as programs the director steps from its list where a node has one action.
enum class Way { Objects, Programs, Listed };

// Runs one tree per node through the director and records every frame's pose.
std::vector<Pose> play(unsigned seed, Way way, Meddle meddle, size_t* heldAtStart = nullptr) {
    ActionProgram::setEnabled(way != Way::Objects);
    ActionProgram::setDenseEnabled(way == Way::Listed);
    Director& d = Director::shared();
    d.reset();
    Ref<Scene> scene = Scene::create();
    std::vector<Ref<Node>> nodes;
    std::mt19937 rnd(seed);
    for (int i = 0; i < 24; ++i) {
        Ref<Node> n = Node::create();
        n->setPosition(float(i), float(2 * i));
        Ref<TimedAction> a = plainTree(rnd, 3);
        a->setTag(7);
        n->run(a);
        scene->add(n);
        nodes.push_back(n);
    }
    d.runWithScene(scene);
    std::vector<Pose> poses;
    size_t held = 0;
    for (int f = 0; f < 150; ++f) {
        if (f == 40) {
            for (auto& n : nodes) {
                if (meddle == Meddle::Drag) n->setPosition(n->position() + Vec2(5, -3));
                if (meddle == Meddle::LookUp) {
                    // Still running, so what it says must be its current state.
                    if (Action* a = n->actionByTag(7)) {
                        EXPECT_EQ(a->target(), n.get());
                        EXPECT_FALSE(a->isDone());
                    }
                }
                if (meddle == Meddle::StopAll && (&n - nodes.data()) % 2) n->stopAllActions();
                if (meddle == Meddle::RunAnother && (&n - nodes.data()) % 3 == 0)
                    n->run(act::sequence(act::moveBy(0.25f, {3, 1}), act::rotateBy(0.2f, 20)));
            }
        }
        if (meddle == Meddle::RunAnother && f == 70)
            for (size_t i = 0; i < nodes.size(); i += 4) nodes[i]->stopActionsByTag(7);
        d.step(kFrame);
        if (f == 2) held = d.tickHeld();
        for (auto& n : nodes)
            poses.push_back({n->position(), n->rotation(), n->scaleX(), n->scaleY(), n->opacity(),
                             n->actionCount()});
    }
    d.reset();
    ActionProgram::setEnabled(true);
    ActionProgram::setDenseEnabled(true);
    if (heldAtStart) *heldAtStart = held;
    return poses;
}

TEST(Program, MovesTheNodeExactlyAsTheObjectsWould) {
    size_t listed = 0;  // programs the director stepped from its list
    for (Meddle meddle :
         {Meddle::None, Meddle::Drag, Meddle::LookUp, Meddle::StopAll, Meddle::RunAnother})
        for (unsigned seed = 1; seed <= 12; ++seed) {
            std::vector<Pose> objects = play(seed, Way::Objects, meddle);
            for (Way way : {Way::Programs, Way::Listed}) {
                size_t held = 0;
                std::vector<Pose> program = play(seed, way, meddle, &held);
                if (way == Way::Listed) listed += held;
                else EXPECT_EQ(held, 0u);
                ASSERT_EQ(objects.size(), program.size());
                for (size_t i = 0; i < objects.size(); ++i)
                    ASSERT_EQ(objects[i], program[i])
                        << "seed " << seed << ", meddling " << int(meddle) << ", way "
                        << int(way) << ", frame " << i / 24 << ", node " << i % 24;
            }
        }
    EXPECT_GT(listed, 0u);
}

// Many nodes running one tree, started a frame or a few apart: the director
// steps the programs of one shape side by side, some of them in a frame where
// a part ends and others not, across more nodes than it takes at once; some
// nodes are dragged, taken out of the scene or stopped meanwhile.
std::vector<Pose> playOneShape(unsigned seed, Way way) {
    ActionProgram::setEnabled(way != Way::Objects);
    ActionProgram::setDenseEnabled(way == Way::Listed);
    Director& d = Director::shared();
    d.reset();
    Ref<Scene> scene = Scene::create();
    d.runWithScene(scene);
    std::vector<Ref<Node>> nodes;
    for (int i = 0; i < 45; ++i) {
        Ref<Node> n = Node::create();
        n->setPosition(float(i), 0);
        scene->add(n);
        nodes.push_back(n);
    }
    std::vector<Pose> poses;
    for (int f = 0; f < 160; ++f) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (f == int(i % 9) * 2) {
                std::mt19937 rnd(seed);  // the same tree for every node
                nodes[i]->run(plainTree(rnd, 3));
            }
            if (f == 50 && i % 5 == 1) nodes[i]->setPosition(nodes[i]->position() + Vec2(4, 2));
            if (f == 60 && i % 11 == 3) nodes[i]->removeFromParent(false);
            if (f == 75 && i % 11 == 3) scene->add(nodes[i]);
            if (f == 90 && i % 7 == 2) nodes[i]->stopAllActions();
        }
        d.step(kFrame);
        for (auto& n : nodes)
            poses.push_back({n->position(), n->rotation(), n->scaleX(), n->scaleY(), n->opacity(),
                             n->actionCount()});
    }
    d.reset();
    ActionProgram::setEnabled(true);
    ActionProgram::setDenseEnabled(true);
    return poses;
}

TEST(Program, ProgramsOfOneShapeSteppedSideBySideMoveAsTheObjectsWould) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        std::vector<Pose> objects = playOneShape(seed, Way::Objects);
        std::vector<Pose> listed = playOneShape(seed, Way::Listed);
        ASSERT_EQ(objects.size(), listed.size());
        for (size_t i = 0; i < objects.size(); ++i)
            ASSERT_EQ(objects[i], listed[i])
                << "seed " << seed << ", frame " << i / 45 << ", node " << i % 45;
    }
}

TEST(Program, AnActionSomeoneHoldsIsLeftToItsObjects) {
    // The handle's owner may look at it any time, so it must always be current.
    Director& d = Director::shared();
    d.reset();
    Ref<Scene> scene = Scene::create();
    Ref<Node> n = Node::create();
    scene->add(n);
    Ref<Action> held = n->run(act::sequence(act::moveBy(0.5f, {30, 0}), act::delay(0.5f)));
    d.runWithScene(scene);
    for (int f = 1; f <= 30; ++f) d.step(kFrame);
    auto* timed = dynamic_cast<TimedAction*>(held.get());
    ASSERT_NE(timed, nullptr);
    EXPECT_NEAR(timed->elapsed(), 0.5, 1e-6);
    EXPECT_FALSE(held->isDone());
    EXPECT_EQ(n->position(), Vec2(30, 0));
    for (int f = 1; f <= 30; ++f) d.step(kFrame);
    EXPECT_TRUE(held->isDone());
    EXPECT_EQ(n->actionCount(), 0u);
    d.reset();
}

TEST(Program, ANodeLeftAndDestroyedMidwayTakesItsProgramAlong) {
    // Removed without cleanup, the node keeps its actions until it goes; the
    // sanitizers watch that the program goes with it, whole.
    Director& d = Director::shared();
    d.reset();
    Ref<Scene> scene = Scene::create();
    Ref<Node> n = Node::create();
    scene->add(n);
    n->run(act::forever(act::spawn(act::rotateBy(1, 90),
                                   act::sequence(act::scaleTo(0.5f, 2), act::delay(0.5f)))));
    d.runWithScene(scene);
    for (int f = 0; f < 20; ++f) d.step(kFrame);
    float turned = n->rotation();
    n->removeFromParent(false);
    d.step(kFrame);
    EXPECT_EQ(n->rotation(), turned);  // not running: not stepped
    EXPECT_EQ(n->actionCount(), 1u);
    n.reset();
    d.step(kFrame);
    d.reset();
}

}  // namespace
