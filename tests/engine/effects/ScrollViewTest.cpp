/*
 * Checks ScrollView by sending touches through the director and reading back the content offset,
 * the delegate's journal and the touches that reach a layer behind. The fixture shows a page of
 * 2304 units through a view of 768, so the vertical offset runs from -1536 (top) to 0 (bottom).
 * drag() moves a finger one frame per move, which gives the view the timing it needs for glides,
 * and frames() then lets glides, bounces and animations finish. Tests that count reports or clicks
 * empty the journal first.
 */
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "engine/effects/ScrollView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using fx::Drawn;

namespace {

// The view keeps this object's address, so tests reset it by assigning {} in place and the
// delegate pointer stays good.
struct Journal : ScrollViewDelegate {
    int scrolled = 0, zoomed = 0;
    std::vector<Vec2> clicks;
    void onScrolled(ScrollView&) override { ++scrolled; }
    void onZoomed(ScrollView&) override { ++zoomed; }
    void onClicked(ScrollView&, Vec2 p) override { clicks.push_back(p); }
};

// A layer behind the view that counts the touches it is offered.
class Behind : public Layer {
  public:
    int began = 0;
    // Counts, then answers true through the comma operator, so the layer claims every touch it is
    // offered.
    bool onTouchBegan(const Touch&) override { return ++began, true; }
};

// The reading guide's arrangement: a full-canvas view over a page three
// canvases tall, scrolling vertically, opened at its top.
class ScrollViewTest : public fx::EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        scene_ = Scene::create();
        behind_ = create<Behind>();
        behind_->setTouchEnabled(true);
        scene_->add(behind_);
        view_ = ScrollView::create({1024, 768});
        view_->setContentOffset({0, 0});
        auto page = Layer::create();
        page->setContentSize({1024, 2304});
        // 768 - 2304 = -1536 lines the page's top edge up with the view's. This position becomes
        // the opening offset when the page is made the container, so it is set before that.
        page->setPosition(0, -1536);
        view_->setContentSize({1024, 2304});
        view_->setContainer(page);
        view_->setDirection(ScrollDirection::Vertical);
        view_->setDelegate(&journal_);
        behind_->add(view_);
        director().runWithScene(scene_);
    }
    void TearDown() override {
        // journal_ is declared after view_ and so destroyed before it. Taking the delegate away
        // first keeps the view from holding a dead address.
        view_->setDelegate(nullptr);
        EffectsTest::TearDown();
    }
    // A drag from `from` by `by` in `steps` moves, one per frame, optionally released.
    void drag(Vec2 from, Vec2 by, int steps, bool release = true, int id = 1) {
        // Move i lands at i / steps of the way, so the last one is at from + by and the release
        // adds no distance. With release false the finger stays down, and the caller must end or
        // cancel that id.
        director().touchBegan(id, from);
        for (int i = 1; i <= steps; ++i) {
            director().touchMoved(id, from + by * (float(i) / steps));
            frames(1);
        }
        if (release) director().touchEnded(id, from + by);
    }
    float y() const { return view_->contentOffset().y; }

    Ref<Scene> scene_;
    Ref<Behind> behind_;
    Ref<ScrollView> view_;
    Journal journal_;
};

}  // namespace

TEST_F(ScrollViewTest, OpensAtTheTopWithLimitsAtBothEnds) {
    EXPECT_EQ(view_->contentOffset(), Vec2(0, -1536));
    EXPECT_EQ(view_->minOffset(), Vec2(0, -1536));
    EXPECT_EQ(view_->maxOffset(), Vec2(0, 0));
    EXPECT_EQ(view_->contentExtent(), Size(1024, 2304));
    // Content smaller than the view is pinned to its top-left corner.
    auto small = ScrollView::create({300, 300});
    small->container()->setContentSize({200, 100});
    // y points up, so the top-left corner means 300 - 100 = 200 upwards. Equal minimum and maximum
    // leave no room to scroll.
    EXPECT_EQ(small->minOffset(), Vec2(0, 200));
    EXPECT_EQ(small->maxOffset(), Vec2(0, 200));
}

TEST_F(ScrollViewTest, DraggingStopsAtBothEnds) {
    struct Case {
        bool bounces;
        Vec2 by;
        float end;
    } cases[] = {{false, {0, 3000}, 0},
                 {false, {0, -3000}, -1536},
                 {true, {0, 3000}, 0},
                 {true, {0, -3000}, -1536}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bounces " << c.bounces << " by " << c.by.y);
        view_->setBounces(c.bounces);
        // From -700 a drag of 3000 passes either end: 700 to the bottom, 836 to the top.
        view_->setContentOffset({0, -700});
        // Both start beyond the far side of what is expected, so the first sample, near -600 or
        // -800, replaces them.
        float lo = 0, hi = -3000;
        director().touchBegan(1, {500, 100});
        for (int i = 1; i <= 30; ++i) {
            director().touchMoved(1, Vec2{500, 100} + c.by * (i / 30.0f));
            frames(1);
            lo = std::min(lo, y()), hi = std::max(hi, y());
        }
        if (c.bounces) {  // a little past the end, never far
            EXPECT_TRUE(c.end == 0 ? hi > 0 : lo < -1536);
            // With bounces on, the pull past an end is limited to a fifth of the view's height,
            // 153.6 units. The 0.01 is for rounding.
            EXPECT_LE(hi, 0.2f * 768 + 0.01f);
            EXPECT_GE(lo, -1536 - 0.2f * 768 - 0.01f);
        } else {
            EXPECT_LE(hi, 0);
            EXPECT_GE(lo, -1536);
        }
        director().touchEnded(1, Vec2{500, 100} + c.by);
        // One second for a bounce to spring back; the offset must then be the end exactly, not
        // nearly.
        frames(60);
        EXPECT_EQ(y(), c.end);
        EXPECT_FALSE(view_->isMoving());
        EXPECT_EQ(view_->contentOffset().x, 0);  // vertical only
    }
}

TEST_F(ScrollViewTest, ASmallMoveIsAClickAndADragIsNot) {
    // The finger travels about 6.7 units. That counts as a click at the place of release, and even
    // its 6 vertical units must not scroll.
    drag({400, 300}, {3, 6}, 2);
    ASSERT_EQ(journal_.clicks.size(), 1u);
    EXPECT_EQ(journal_.clicks[0], Vec2(403, 306));
    EXPECT_EQ(y(), -1536);
    EXPECT_EQ(behind_->began, 1);  // not swallowed: the layer behind saw it too

    journal_ = {};
    drag({400, 300}, {0, 200}, 10);
    EXPECT_TRUE(journal_.clicks.empty());
    EXPECT_GT(journal_.scrolled, 0);
    EXPECT_GT(y(), -1536);
}

TEST_F(ScrollViewTest, AQuickFlickGlidesOnAndStopsWithinLimits) {
    view_->setContentOffset({0, -1000});
    drag({500, 200}, {0, 150}, 5);  // 1800 units a second at release
    float released = y();
    frames(5);
    EXPECT_GT(y(), released);
    EXPECT_TRUE(view_->isMoving());
    // Four seconds let the glide run out. From about -850 at release it may reach the bottom but
    // must not pass 0.
    frames(240);
    EXPECT_FALSE(view_->isMoving());
    EXPECT_LE(y(), 0);
    // Holding still before letting go does not glide.
    drag({500, 200}, {0, -100}, 5, false);
    // Half a second without a move makes the earlier speed stale. The release below is at the last
    // touched point, so it adds no movement of its own.
    frames(30);
    float held = y();
    director().touchEnded(1, {500, 100});
    frames(30);
    EXPECT_EQ(y(), held);
}

TEST_F(ScrollViewTest, ATouchLostDuringATransitionDoesNotBlockTheNextOne) {
    director().touchBegan(5, {500, 300});
    director().touches().setEnabled(false);  // as while a page turns: the end never comes
    director().touches().setEnabled(true);
    // Uses id 6 while touch 5 never ended. If the view still counted 5 as down, 6 could pass for
    // the second finger of a pinch instead of a drag.
    drag({500, 300}, {0, 200}, 10, true, 6);
    EXPECT_GT(y(), -1536);
    EXPECT_FALSE(view_->isDragging());
}

TEST_F(ScrollViewTest, ContentOffsetAtOnceOrAnimatedAndAlwaysClamped) {
    view_->setContentOffset({0, -500});
    EXPECT_EQ(y(), -500);
    // Both parts are clamped: x to 0 because the page is as wide as the view, y to the bottom
    // limit.
    view_->setContentOffset({40, 900});
    EXPECT_EQ(view_->contentOffset(), Vec2(0, 0));
    journal_ = {};
    // The animated form does not move at once. It takes 0.15 s, nine frames, and reports a scroll
    // on each, hence the journal's count of 9.
    view_->setContentOffset({0, -1000}, true);
    EXPECT_EQ(y(), 0);
    frames(4);
    EXPECT_LT(y(), 0);
    EXPECT_GT(y(), -1000);
    frames(5);  // 0.15 s in all
    EXPECT_EQ(y(), -1000);
    EXPECT_FALSE(view_->isMoving());
    EXPECT_EQ(journal_.scrolled, 9);
    // The target is clamped as well, so 0.5 s, thirty frames, ends at -1536 and not at -5000.
    view_->scrollTo({0, -5000}, 0.5f);
    frames(30);
    EXPECT_EQ(y(), -1536);
    // A touch stops an animation where it is.
    view_->setContentOffset({0, 0}, true);
    // Three of the nine frames, so the touch comes while the offset is still moving.
    frames(3);
    director().touchBegan(1, {10, 10});
    float caught = y();
    frames(10);
    EXPECT_EQ(y(), caught);
    director().touchEnded(1, {10, 10});
}

TEST_F(ScrollViewTest, DirectionsLimitWhichWayADragMoves) {
    // The width of 3000 opens a horizontal range of -1976 to 0. Starting at -1000 both ways keeps
    // the 100-unit drags clear of the limits.
    view_->container()->setContentSize({3000, 2304});
    struct Case {
        ScrollDirection dir;
        Vec2 moved;
    } cases[] = {{ScrollDirection::Vertical, {0, 100}},
                 {ScrollDirection::Horizontal, {-100, 0}},
                 {ScrollDirection::Both, {-100, 100}}};
    for (auto& c : cases) {
        view_->setBounces(false);
        view_->setDirection(c.dir);
        view_->setContentOffset({-1000, -1000});
        drag({500, 300}, {-100, 100}, 4, false);
        // Cancelling, not releasing, leaves the offset where the drag put it, with no glide to
        // spoil the exact comparison.
        director().touches().cancelled(1, {400, 400});
        EXPECT_EQ(view_->contentOffset(), Vec2(-1000, -1000) + c.moved);
    }
    EXPECT_TRUE(journal_.clicks.empty());  // cancelled touches never click
}

TEST_F(ScrollViewTest, TouchesOutsideTheViewOrWhileHiddenAreNotClaimed) {
    view_->setViewSize({500, 400});
    view_->setPosition(100, 100);
    struct Case {
        Vec2 at;
        bool visible, claimed;
    } cases[] = {{{50, 50}, true, false},
                 {{150, 150}, true, true},
                 {{599, 499}, true, true},
                 {{601, 300}, true, false},
                 {{150, 150}, false, false}};
    for (auto& c : cases) {
        view_->setVisible(c.visible);
        // Handed straight to the view, past the dispatcher, so the answer is the view's own. The
        // view covers x 100 to 600 and y 100 to 500.
        Touch t{7, c.at, c.at, c.at};
        EXPECT_EQ(view_->onTouchBegan(t), c.claimed) << c.at.x << "," << c.at.y;
        // Ends each touch so that the next row does not meet one still held.
        view_->onTouchCancelled(t);
    }
}

TEST_F(ScrollViewTest, RegistersWhileRunningWithItsPriorityAndSwallowing) {
    auto& touches = director().touches();
    EXPECT_TRUE(touches.contains(view_.get()));
    // With priority -10 the view is asked before the layer, and swallowing ends the touch's
    // journey there. The click must still be reported.
    view_->setTouchMode(-10, true);
    director().touchBegan(2, {500, 500});
    director().touchEnded(2, {500, 500});
    EXPECT_EQ(behind_->began, 0);  // swallowed before the layer's turn
    EXPECT_EQ(journal_.clicks.size(), 1u);
    view_->setTouchEnabled(false);
    EXPECT_FALSE(touches.contains(view_.get()));
    // Registered again first, so that it is the removal that takes the view off the list.
    view_->setTouchEnabled(true);
    view_->removeFromParent();
    EXPECT_FALSE(touches.contains(view_.get()));
}

TEST_F(ScrollViewTest, ChildrenAreDrawnInsideTheViewsClip) {
    view_->setViewSize({400, 300});
    view_->setPosition(50, 60);
    auto pic = Sprite::createWithTexture(Texture::fromPixels(2, 2, std::vector<uint8_t>(16, 255)));
    view_->container()->add(pic);
    fx::RecordingDrawer d;
    scene_->visit(d, Affine{}, 255, {});
    // One quad inside one clip. The clip is the view's position and size, not the page's.
    EXPECT_EQ(d.shape(), "(q)");
    EXPECT_EQ(d.calls[0].clip, Rect(50, 60, 400, 300));
}

TEST_F(ScrollViewTest, ZoomScalesAboutTheCentreAndTwoFingersPinch) {
    view_->setContentOffset({0, -1000});
    view_->setZoomScale(2);  // outside the range: nothing
    EXPECT_EQ(view_->zoomScale(), 1);
    EXPECT_EQ(journal_.zoomed, 0);

    view_->setZoomRange(0.5f, 2);
    // Zooming about the centre (512, 384) takes x from 0 to (0 - 512) * 2 + 512 = -512 and y from
    // -1000 to -1384 * 2 + 384 = -2384.
    view_->setZoomScale(2);
    EXPECT_EQ(view_->zoomScale(), 2);
    EXPECT_EQ(journal_.zoomed, 1);
    EXPECT_EQ(view_->contentExtent(), Size(2048, 4608));
    // The content point that was at the centre still is.
    EXPECT_EQ(view_->contentOffset(), Vec2(-512, (-1000 - 384) * 2 + 384));

    view_->setZoomScale(1);
    director().touchBegan(1, {412, 384});
    director().touchBegan(2, {612, 384});
    director().touchMoved(1, {362, 384});
    // The fingers go from 200 apart to 300 apart, hence 1.5. The next move makes it 1638, a ratio
    // of about 8.2, which the range cuts to 2.
    director().touchMoved(2, {662, 384});
    EXPECT_NEAR(view_->zoomScale(), 1.5f, 1e-5);
    director().touchMoved(2, {2000, 384});
    EXPECT_EQ(view_->zoomScale(), 2);
    director().touchEnded(2, {2000, 384});
    director().touchEnded(1, {362, 384});
    EXPECT_TRUE(journal_.clicks.empty());
    frames(30);
    Vec2 o = view_->contentOffset();
    // An offset equal to its own clamped value lies within the limits, whatever place the pinch
    // left it in.
    EXPECT_EQ(view_->contentOffset(), Vec2(std::clamp(o.x, view_->minOffset().x, 0.0f),
                                           std::clamp(o.y, view_->minOffset().y, 0.0f)));
}
