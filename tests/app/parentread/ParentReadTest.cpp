// The parents' reading guide: a long page that opens at its top, scrolls only
// vertically between its ends, and a return button that answers the touch's end.
#include "AppHarness.h"
#include "engine/scene/Sprite.h"
#include "parentread/OVParentReadScene.h"

using eng::Vec2;

class ParentReadTest : public AppTest {
  protected:
    OVParentReadScene* open() {
        run(OVParentReadScene::scene());
        frames(1);
        return layerAs<OVParentReadScene>();
    }
    eng::ScrollView* view() const { return layerAs<OVParentReadScene>()->scrollView(); }
    float offsetY() const { return view()->contentOffset().y; }
    eng::Node* button() const { return node({OVParentReadScene::kTagReturn}); }
    std::string lastScene() const {
        auto all = events("scene");
        return all.empty() ? "" : all.back().str("layer");
    }
    // A drag held still before the finger lifts (so no glide), then time to settle.
    void slowDrag(float y1, float y2) {
        down(300, y1);
        for (int i = 1; i <= 60; ++i) {
            frames(1);
            move(300, y1 + (y2 - y1) * float(i) / 60);
        }
        frames(12);
        up(300, y2);
        wait(1);
    }
};

TEST_F(ParentReadTest, OpensAtTheTopOfTheGuide) {
    OVParentReadScene* guide = open();
    ASSERT_TRUE(guide);
    EXPECT_EQ(analytics(), std::vector<std::string>{"OVParentReadScene:1"});
    EXPECT_TRUE(guide->touchEnabled());

    auto* ret = dynamic_cast<eng::Sprite*>(button());
    ASSERT_TRUE(ret);
    EXPECT_EQ(ret->file(), "return.png");
    EXPECT_EQ(ret->position(), (Vec2{45, 723}));
    EXPECT_EQ(ret->zOrder(), 100);

    eng::ScrollView* v = view();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->parent(), guide);
    EXPECT_EQ(v->position(), (Vec2{0, 0}));
    EXPECT_EQ(v->viewSize(), (eng::Size{1024, 768}));
    EXPECT_EQ(v->direction(), eng::ScrollDirection::Vertical);
    EXPECT_EQ(v->contentExtent(), (eng::Size{1024, 2304}));
    EXPECT_EQ(v->container()->position(), (Vec2{0, -1536}));
    EXPECT_EQ(v->delegate(), guide);

    // The content's top edge is the screen's top edge; the pages meet at 1152.
    const char* files[] = {"parentread1.jpg", "parentread2.jpg"};
    ASSERT_EQ(v->container()->children().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto* page = dynamic_cast<eng::Sprite*>(v->container()->children()[size_t(i)].get());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->file(), files[i]);
        EXPECT_EQ(page->anchor(), (Vec2{0, 1}));
    }
    eng::Node* first = v->container()->children()[0].get();
    eng::Node* second = v->container()->children()[1].get();
    EXPECT_FLOAT_EQ(v->container()->worldBoundingBox().maxY(), 768);
    EXPECT_FLOAT_EQ(first->boundingBox().minY(), 0);
    EXPECT_FLOAT_EQ(first->boundingBox().maxY(), 1152);
    EXPECT_FLOAT_EQ(second->boundingBox().minY(), 1152);
}

TEST_F(ParentReadTest, ScrollsVerticallyAndStopsAtBothEnds) {
    open();
    slowDrag(100, 600);  // finger up: further down the guide (less what it takes to start a drag)
    EXPECT_NEAR(offsetY(), -1036, 10);
    float at = offsetY();
    EXPECT_FLOAT_EQ(view()->contentOffset().x, 0);

    drag(500, 100, 100, 100, 1.0);  // sideways does nothing
    wait(1);
    EXPECT_FLOAT_EQ(offsetY(), at);
    EXPECT_FLOAT_EQ(view()->contentOffset().x, 0);

    // Past the bottom end: it may give a little under the finger, then rests at the end.
    slowDrag(50, 700);
    slowDrag(50, 700);
    EXPECT_FLOAT_EQ(offsetY(), 0);
    // A flick at the end goes no further.
    drag(300, 100, 300, 700, 0.1);
    wait(2);
    EXPECT_FLOAT_EQ(offsetY(), 0);

    // Back to the top and past it.
    for (int i = 0; i < 4; ++i) slowDrag(700, 50);
    EXPECT_FLOAT_EQ(offsetY(), -1536);
    drag(300, 700, 300, 50, 0.1);
    wait(2);
    EXPECT_FLOAT_EQ(offsetY(), -1536);
    EXPECT_EQ(lastScene(), "OVParentReadScene");  // none of this was the button
}

TEST_F(ParentReadTest, ReturnButtonAnswersWhereTheTouchEnds) {
    open();
    // Pressed, then slid off: only the button's size comes back.
    down(45, 723);
    EXPECT_FLOAT_EQ(button()->scale(), 1.1f);
    frames(1);
    move(400, 400);
    frames(1);
    up(400, 400);
    EXPECT_FLOAT_EQ(button()->scale(), 1.0f);
    EXPECT_EQ(lastScene(), "OVParentReadScene");

    // Started elsewhere, ended on the button: home to the carousel.
    down(400, 400);
    EXPECT_FLOAT_EQ(button()->scale(), 1.0f);
    frames(1);
    move(60, 720);
    frames(1);
    up(60, 720);
    EXPECT_EQ(lastScene(), "ChooseStoryLayer");
    frames(2);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(eng::objects::live<OVParentReadScene>(), 0);
    EXPECT_EQ(analytics().back(), "OVParentReadScene:2");
}

TEST_F(ParentReadTest, BackKeyReturnsHomeOnce) {
    open();
    back();
    back();
    EXPECT_EQ(lastScene(), "ChooseStoryLayer");
    EXPECT_EQ(events("scene").size(), 2u);  // the guide, then one home scene
}
