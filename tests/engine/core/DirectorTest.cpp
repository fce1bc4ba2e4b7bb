/*
 * Steps the shared director frame by frame and checks scene changes, the mapping from screen to
 * canvas, the back key and frame hooks. For scene changes, pages write their lifecycle calls to
 * one journal, and the order of its entries is what gets compared. The first scene enters at once,
 * but a replacement is only noted when asked for and applied in a later step, so the tests ask,
 * run frames and then look.
 */
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"

using namespace eng;

namespace {

// Not reset by the fixture, so a test that compares it has to clear it first.
std::vector<std::string> journal;

// A layer that writes its lifecycle calls to the journal.
class Page : public Layer {
  public:
    bool init(std::string name) {
        if (!Layer::init()) return false;
        name_ = std::move(name);
        return true;
    }
    void onEnter() override {
        Layer::onEnter();
        journal.push_back(name_ + ".enter");
    }
    void onEnterFinished() override {
        Layer::onEnterFinished();
        journal.push_back(name_ + ".entered");
    }
    void onExitStarted() override {
        Layer::onExitStarted();
        journal.push_back(name_ + ".exitStarted");
    }
    void onExit() override {
        Layer::onExit();
        journal.push_back(name_ + ".exit");
    }
    std::string name_;
};

Ref<Scene> sceneWith(const std::string& name) {
    auto s = Scene::create();
    s->add(create<Page>(name));
    return s;
}

class FadeOver : public TransitionScene {
  public:
    // Ends up in the transition field of the scene's trace event.
    std::string transitionName() const override { return "test"; }
};

}  // namespace

TEST_F(CoreTest, ReplacementAppliesAtTheNextFrameInOrder) {
    journal.clear();
    director().runWithScene(sceneWith("a"));
    director().replaceScene(sceneWith("b"));
    EXPECT_EQ(journal, (std::vector<std::string>{"a.enter", "a.entered"}));
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.enter", "a.entered", "a.exitStarted", "a.exit",
                                                 "b.enter", "b.entered"}));
    auto scenes = Trace::shared().events("scene");
    ASSERT_EQ(scenes.size(), 2u);
    // The layer field holds the class name, not the name "b" given to the page.
    EXPECT_EQ(scenes[1].str("layer"), "Page");
}

TEST_F(CoreTest, SceneReplacedFromInsideATimerAndTheOldOneIsFreed) {
    int before = objects::live<Page>();
    director().runWithScene(sceneWith("a"));
    // After the change this pointer is only compared, never followed, because its scene has been
    // freed by then.
    Scene* first = director().runningScene();
    first->scheduleOnce(
        "go", [&](float) { director().replaceScene(sceneWith("b")); }, 0.5f);
    // 30 frames of 1/60 s make 0.5 s, so the timer fires in the last of them. The scene that owns
    // the timer must outlive that callback, which is why the change waits for the next step.
    frames(30);
    EXPECT_EQ(director().runningScene(), first);  // asked for, not yet applied
    // Page a is still running and page b waits inside the requested scene.
    EXPECT_EQ(objects::live<Page>(), before + 2);
    frames(1);
    EXPECT_NE(director().runningScene(), first);
    EXPECT_EQ(objects::live<Page>(), before + 1);
    director().reset();
    EXPECT_EQ(objects::live<Page>(), before);
    EXPECT_EQ(objects::live<Scene>(), 0);
}

TEST_F(CoreTest, TransitionEntersNewFirstExitsOldAtTheEndAndKeepsALaterReplacement) {
    journal.clear();
    director().runWithScene(sceneWith("a"));
    auto t = create<FadeOver>(0.5f, sceneWith("b"));
    ASSERT_TRUE(t);
    director().replaceScene(t);
    Scene* incoming = t->incoming();
    // From here the director keeps the transition alive, and with it the incoming scene that the
    // plain pointer is compared with.
    t.reset();
    frames(1);
    // Both scenes are on stage: a has begun to leave but not exited, and b has entered but not
    // finished entering.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a.enter", "a.entered", "a.exitStarted", "b.enter"}));
    EXPECT_TRUE(director().inTransition());
    EXPECT_FALSE(director().touches().enabled());
    director().replaceScene(sceneWith("c"));  // during the transition: must not be lost
    // 1 + 28 = 29 frames are about 0.483 s, just short of the 0.5 s the transition lasts.
    frames(28);
    EXPECT_NE(director().runningScene(), incoming);
    frames(1);  // 30 frames = 0.5 s
    EXPECT_EQ(director().runningScene(), incoming);
    EXPECT_EQ(journal.back(), "b.entered");
    EXPECT_EQ(journal[journal.size() - 2], "a.exit");
    EXPECT_TRUE(director().touches().enabled());
    // The request made during the transition was kept and is applied in the step after its end.
    frames(1);
    EXPECT_EQ(journal.back(), "c.entered");
    auto scenes = Trace::shared().events("scene");
    // One event each for a, for b by way of the transition, and for c.
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[1].str("transition"), "test");
    EXPECT_EQ(scenes[1].fields["duration"].asDouble(), 0.5);
    EXPECT_FALSE(scenes[1].fields["backwards"].asBool());
}

// ShowAll takes the smaller of the two scales and centres the canvas. For a 1280 by 768 frame that
// is min(1.25, 1) = 1, which leaves a bar of (1280 - 1024) / 2 = 128 on either side. ExactFit
// stretches each axis by itself and leaves no bars.
TEST_F(CoreTest, ResolutionPoliciesMapTheFrameOntoTheCanvas) {
    struct Case {
        ResolutionPolicy policy;
        Size frame;
        Rect viewport;
        // Screen y runs down from the top and design y up from the bottom, so screen (0, 0) is
        // design (0, 768).
        Vec2 screen, design;
    } cases[] = {
        {ResolutionPolicy::ShowAll, {2048, 1536}, {0, 0, 2048, 1536}, {0, 0}, {0, 768}},
        {ResolutionPolicy::ShowAll, {1280, 768}, {128, 0, 1024, 768}, {128, 768}, {0, 0}},
        {ResolutionPolicy::ShowAll, {1024, 1024}, {0, 128, 1024, 768}, {512, 512}, {512, 384}},
        {ResolutionPolicy::ExactFit, {1280, 768}, {0, 0, 1280, 768}, {1280, 0}, {1024, 768}},
        {ResolutionPolicy::ExactFit, {512, 768}, {0, 0, 512, 768}, {256, 384}, {512, 384}},
    };
    for (const auto& c : cases) {
        director().setDesignResolution({1024, 768}, c.policy);
        director().setFrameSize(c.frame);
        EXPECT_EQ(director().viewport(), c.viewport);
        Vec2 d = director().screenToDesign(c.screen);
        EXPECT_NEAR(d.x, c.design.x, 1e-3);
        EXPECT_NEAR(d.y, c.design.y, 1e-3);
    }
    // With frame and design size equal both policies map one to one, so no stretch stays behind in
    // the shared director.
    director().setFrameSize({1024, 768});
}

TEST_F(CoreTest, BackKeyReachesEnabledRunningLayersOnly) {
    struct Back : Layer {
        int presses = 0;
        void onBackKey() override { ++presses; }
    };
    auto scene = Scene::create();
    auto on = make<Back>();
    auto off = make<Back>();
    on->init();
    off->init();
    on->setBackKeyEnabled(true);
    scene->add(on);
    scene->add(off);
    director().backKey();
    EXPECT_EQ(on->presses, 0);  // not running yet
    director().runWithScene(scene);
    director().backKey();
    EXPECT_EQ(on->presses, 1);
    EXPECT_EQ(off->presses, 0);
    // The test's own handle keeps the layer alive, so its count can still be read after it has
    // left the scene.
    on->removeFromParent();
    director().backKey();
    EXPECT_EQ(on->presses, 1);
}

TEST_F(CoreTest, FrameHooksMayAddAndRemoveHooksWhileTheyAreCalled) {
    // Every hook there was when the step began is called once; one added
    // meanwhile starts with the next step; one removed, itself or another,
    // is gone from the next step on.
    std::vector<std::string> calls;
    int second = 0, third = 0;
    // The lambda refers to first before it has a value. That works because hooks run only in a
    // step, after the id has been stored.
    int first = director().addFrameHook([&](float) {
        calls.push_back("first");
        director().removeFrameHook(first);  // itself
        director().removeFrameHook(third);  // one not yet called in this step
        director().addFrameHook([&](float) { calls.push_back("late"); });
    });
    second = director().addFrameHook([&](float) { calls.push_back("second"); });
    third = director().addFrameHook([&](float) { calls.push_back("third"); });
    director().step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    calls.clear();
    // Hooks are called while the director is paused too.
    director().pause();
    director().step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "late"}));
    director().removeFrameHook(second);
    calls.clear();
    director().step(1 / 60.f);
    EXPECT_EQ(calls, (std::vector<std::string>{"late"}));
}
