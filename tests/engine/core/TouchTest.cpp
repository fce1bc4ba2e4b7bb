/*
 * Sends touches through the director and checks which layers get them and in what order. A layer's
 * answer to the began call decides whether it claims the touch, and only claimers get the calls
 * that follow. Probes write each call to one shared list, which is cleared after setup and
 * compared as a whole. Several tests change the layers or switch dispatch off between began and
 * ended, where a claim is still open.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

std::vector<std::string> seen;

class Probe : public Layer {
  public:
    bool init(std::string name, bool claim) {
        name_ = std::move(name);
        claim_ = claim;
        return Layer::init();
    }
    bool onTouchBegan(const Touch&) override {
        seen.push_back(name_ + ".began");
        return claim_;
    }
    void onTouchMoved(const Touch&) override { seen.push_back(name_ + ".moved"); }
    void onTouchEnded(const Touch& t) override {
        seen.push_back(name_ + ".ended");
        // Lets a test act in the middle of a dispatch, such as by removing another layer.
        if (onEnd) onEnd(t);
    }
    std::function<void(const Touch&)> onEnd;
    std::string name_;
    // The answer to onTouchBegan; with false the layer hears nothing more of that touch.
    bool claim_ = true;
};

// Priority and swallowing are set before the layer joins the scene. Probes of equal priority are
// then called in the order they were added.
Ref<Probe> probe(Scene& scene, const std::string& name, int priority, bool swallow,
                 bool claim = true) {
    auto p = create<Probe>(name, claim);
    p->setTouchMode(priority, swallow);
    p->setTouchEnabled(true);
    scene.add(p);
    return p;
}

}  // namespace

TEST_F(CoreTest, TouchesGoByPriorityAndASwallowingClaimHidesThem) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    probe(*scene, "late0", 0, false);
    probe(*scene, "first", -10, false, /*claim=*/false);
    probe(*scene, "early0", 0, false);  // equal priority: registration order
    auto swallower = probe(*scene, "swallow", 5, true);
    probe(*scene, "hidden", 9, false);
    seen.clear();
    director().touchBegan(1, {10, 10});
    director().touchMoved(1, {20, 10});
    director().touchEnded(1, {30, 10});
    // Lower numbers go first: -10, 0, 0, 5. The probe at -10 doesn't claim, so it gets the began
    // call alone, and the swallowing claim at 5 keeps the touch from the one at 9.
    EXPECT_EQ(seen, (std::vector<std::string>{"first.began", "late0.began", "early0.began",
                                              "swallow.began", "late0.moved", "early0.moved",
                                              "swallow.moved", "late0.ended", "early0.ended",
                                              "swallow.ended"}));
}

TEST_F(CoreTest, TargetsRemovedOrScenesReplacedMidTouchAreSafe) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto a = probe(*scene, "a", 0, false);
    auto b = probe(*scene, "b", 1, false);
    // a is called before b, so b leaves while the ended call is still being handed round, and must
    // be skipped although it had claimed the touch.
    a->onEnd = [&](const Touch&) { b->removeFromParent(); };
    seen.clear();
    director().touchBegan(1, {0, 0});
    director().touchEnded(1, {0, 0});
    EXPECT_EQ(seen, (std::vector<std::string>{"a.began", "b.began", "a.ended"}));
    // Layers leaving the running scene stop receiving touches.
    director().replaceScene(Scene::create());
    frames(1);
    seen.clear();
    director().touchBegan(2, {0, 0});
    director().touchEnded(2, {0, 0});
    EXPECT_TRUE(seen.empty());
}

TEST_F(CoreTest, TouchesAreDroppedWhileDispatchIsOff) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    probe(*scene, "a", 0, false);
    seen.clear();
    director().touchBegan(1, {0, 0});
    director().touches().setEnabled(false);
    director().touchEnded(1, {0, 0});
    director().touchBegan(2, {0, 0});
    director().touches().setEnabled(true);
    director().touchEnded(2, {0, 0});
    // The end of touch 1 is lost while dispatch is off. Touch 2 began in that time too, so nobody
    // claimed it and its end reaches no one, even with dispatch on again.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.began"}));
}

TEST_F(CoreTest, TurningTouchOffMidTouchCancelsTheClaimOnce) {
    auto scene = Scene::create();
    director().runWithScene(scene);
    auto a = probe(*scene, "a", 0, false);
    auto b = probe(*scene, "b", 1, false);
    seen.clear();
    director().touchBegan(1, {5, 5});
    // a gets its ended call before the move goes out, and the real end doesn't call it again. The
    // claim of b is untouched.
    a->setTouchEnabled(false);  // e.g. a dialog takes the game's touch away
    director().touchMoved(1, {6, 6});
    director().touchEnded(1, {7, 7});
    EXPECT_EQ(seen, (std::vector<std::string>{"a.began", "b.began", "a.ended", "b.moved",
                                              "b.ended"}));  // cancel is handled as an end
    // Leaving the scene drops claims without calling the leaving layer.
    director().touchBegan(2, {5, 5});
    // Cleared after the began call, so a call caused by the removal itself would show.
    seen.clear();
    b->removeFromParent();
    director().touchEnded(2, {5, 5});
    EXPECT_TRUE(seen.empty());
}
