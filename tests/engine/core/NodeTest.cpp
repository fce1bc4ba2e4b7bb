/*
 * Checks child order, bounding boxes, conversion between spaces and timers on small node trees.
 * The geometry tests work on loose nodes, while the timer tests need the fixture, because a timer
 * advances only while its node is in the running scene and the director is stepped without being
 * paused. Firing times are read from frame numbers, not from real time.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/assets/Files.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// Reads the children by tag in their kept order, so an order can be compared as a plain list.
std::vector<int> tagsOf(const Node& n) {
    std::vector<int> out;
    for (auto& c : n.children()) out.push_back(c->tag());
    return out;
}

}  // namespace

TEST(Node, ZOrderTiesKeepArrivalOrderAndReorderMovesToTheEnd) {
    auto root = Node::create();
    // The numbers are z order, then tag. Sorting by z gives 13 at -1, then 11 and 14 at 0, then 10
    // and 12 at 1.
    root->add(Node::create(), 1, 10);
    root->add(Node::create(), 0, 11);
    root->add(Node::create(), 1, 12);
    root->add(Node::create(), -1, 13);
    root->add(Node::create(), 0, 14);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{13, 11, 14, 10, 12}));
    root->childByTag(11)->setZOrder(1);  // joins z 1 last
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{13, 14, 10, 12, 11}));
    EXPECT_EQ(root->childByTag(12)->tag(), 12);
    EXPECT_EQ(root->childByTag(99), nullptr);
    root->removeByTag(10);
    EXPECT_EQ(tagsOf(*root), (std::vector<int>{13, 14, 12, 11}));
}

TEST(Node, BoundingBoxFollowsAnchorScaleAndRotation) {
    auto n = Node::create();
    n->setContentSize({100, 50});
    n->setAnchor({0.5f, 0.5f});
    n->setPosition(200, 300);
    // The anchor lies on the position: 200 - 0.5 * 100 = 150 and 300 - 0.5 * 50 = 275.
    EXPECT_EQ(n->boundingBox(), Rect(150, 275, 100, 50));
    n->setScale(2, 0.5f);
    // Scaling keeps the anchor in place: 200 - 200 / 2 = 100 and 300 - 25 / 2 = 287.5.
    EXPECT_EQ(n->boundingBox(), Rect(100, 287.5f, 200, 25));
    n->setScale(1);
    n->setRotation(90);  // clockwise: the wide side stands up
    Rect r = n->boundingBox();
    EXPECT_NEAR(r.minX(), 175, 1e-3);
    EXPECT_NEAR(r.minY(), 250, 1e-3);
    EXPECT_NEAR(r.size.width, 50, 1e-3);
    EXPECT_NEAR(r.size.height, 100, 1e-3);
    // Clockwise: the node's right edge midpoint (100, 25) goes below the centre.
    Vec2 p = n->toWorld({100, 25});
    EXPECT_NEAR(p.x, 200, 1e-3);
    EXPECT_NEAR(p.y, 250, 1e-3);
    n->setVisible(false);
    EXPECT_NEAR(n->boundingBox().size.height, 100, 1e-3);  // hidden nodes still have one
}

TEST(Node, WorldAndNodeSpaceRoundTripThroughParents) {
    auto parent = Node::create();
    parent->setPosition(100, 100);
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(10, 20);
    parent->add(child);
    Vec2 w = child->toWorld({5, 5});
    // The parent's scale also applies to the child's position: 100 + 2 * (10 + 5) = 130 and 100 +
    // 2 * (20 + 5) = 150.
    EXPECT_EQ(w, Vec2(130, 150));
    Vec2 back = child->toNode(w);
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 5, 1e-4);
}

TEST_F(CoreTest, TimersFireOnTimeTheirCountAndStopWhenUnscheduled) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    std::vector<unsigned> ticks, once, self;
    scene->schedule(
        "every", [&](float) { ticks.push_back(director().frames()); }, 0.5f, 3);
    scene->scheduleOnce(
        "once", [&](float) { once.push_back(director().frames()); }, 1.0f);
    // The first delay of 0.1 s takes 6 frames, which is index 5, and the 0.25 s interval adds 15
    // for index 20. The second call then removes the timer from inside its own callback.
    scene->schedule(
        "self",
        [&](float) {
            self.push_back(director().frames());
            if (self.size() == 2) scene->unschedule("self");
        },
        0.25f, Node::kForever, 0.1f);
    // A fourth tick of "every" would fall at index 119, within these 120 frames, so its absence
    // shows that the count of 3 holds.
    frames(120);
    // Frame index is counted before the increment: frame k is the k-th step, from 0.
    EXPECT_EQ(ticks, (std::vector<unsigned>{29, 59, 89}));
    EXPECT_EQ(once, (std::vector<unsigned>{59}));
    EXPECT_EQ(self, (std::vector<unsigned>{5, 20}));
    EXPECT_FALSE(scene->isScheduled("every"));
    EXPECT_EQ(scene->timerCount(), 0u);
}

TEST_F(CoreTest, PauseFreezesTimersAndResumeContinuesWhereTheyStood) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    int fired = 0;
    scene->scheduleOnce(
        "t", [&](float) { ++fired; }, 1.0f);
    // This puts 0.5 s on the timer and the 600 paused frames add nothing, so 30 more are needed
    // after resuming.
    frames(30);
    director().pause();
    frames(600);
    EXPECT_EQ(fired, 0);
    director().resume();
    frames(29);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(CoreTest, TimersOfNodesOutsideTheRunningSceneWait) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto loose = Node::create();
    int fired = 0;
    loose->scheduleOnce(
        "t", [&](float) { ++fired; }, 0.1f);
    frames(30);
    EXPECT_EQ(fired, 0);
    // The delay counts from here: 0.1 s is 6 frames, whatever passed while the node was loose.
    scene->add(loose);
    frames(6);
    EXPECT_EQ(fired, 1);
}

TEST_F(CoreTest, RemovalWithCleanupStopsTimersOfTheSubtree) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto parent = Node::create();
    auto child = Node::create();
    parent->add(child);
    scene->add(parent);
    int fired = 0;
    // An interval of 0 fires in each step.
    child->schedule(
        "t", [&](float) { ++fired; }, 0);
    frames(2);
    EXPECT_EQ(fired, 2);
    parent->removeFromParent();
    // Cleanup reaches down to the child, and adding the parent again doesn't bring the timer back.
    EXPECT_EQ(child->timerCount(), 0u);
    scene->add(parent);
    frames(2);
    EXPECT_EQ(fired, 2);
}

TEST_F(CoreTest, SpriteFromMissingPictureIsNullAndCounted) {
    int before = Files::shared().missCount();
    EXPECT_FALSE(Sprite::create("no-such-picture.png"));
    EXPECT_EQ(Files::shared().missCount(), before + 1);
}
