/*
 * Checks the page turn on two levels. Most tests drive the transition through the director with
 * scenes whose layers write lifecycle and touch lines to a shared journal, then compare the
 * journal, the running scene or the recorded drawing at chosen steps of 1/60 s. The last test
 * bends the curl alone and examines its vertices, heights and triangle order. The journal is
 * global to all pages, so it has to be emptied before each scenario.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "EffectsFixture.h"
#include "engine/effects/PageTurnTransition.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using fx::Drawn;

namespace {

std::vector<std::string> journal;

// A page: a layer that writes its lifecycle to the journal, counts touches and
// shows a full-canvas picture of its own.
class Page : public Layer {
  public:
    bool init(std::string name) {
        if (!Layer::init()) return false;
        name_ = std::move(name);
        setTouchEnabled(true);
        picture = Sprite::createWithTexture(
            Texture::fromPixels(4, 4, std::vector<uint8_t>(64, 255), name_));
        // The 4 x 4 texture becomes 1024 x 768 and is centred at (512, 384), so it covers the
        // whole canvas. Each page has a texture of its own, which lets a test tell from a drawn
        // quad which page it came from.
        picture->setScale(256, 192);
        picture->setPosition(512, 384);
        add(picture);
        return true;
    }
    // Each lifecycle override calls the layer first and journals afterwards, so a line in the
    // journal means the base class has finished that stage.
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
    bool onTouchBegan(const Touch&) override {
        journal.push_back(name_ + ".touch");
        return true;
    }
    std::string name_;
    Ref<Sprite> picture;
};

Ref<Scene> page(const std::string& name) {
    auto s = Scene::create();
    s->add(create<Page>(name));
    return s;
}

// The cast is unchecked: it holds only for scenes built by page(), whose first child is a Page.
const Texture* pictureOf(Scene* s) {
    return static_cast<Page*>(s->children()[0].get())->picture->texture().get();
}

class PageTurnTest : public fx::EffectsTest {
  protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Cleared after the base setup, since resetting the director there may still make old
        // pages write their exit lines.
        journal.clear();
    }
};

}  // namespace

TEST_F(PageTurnTest, TheNewPageRunsExactlyAfterTheDurationInTheDirectorsOrder) {
    struct Case {
        float seconds;
        int steps;
        bool backwards;
    } cases[] = {{1.0f, 60, false}, {0.8f, 48, true}, {1.0f, 60, true}, {0.5f, 30, false}};
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s, backwards " << c.backwards);
        // The reset lets the previous case's page leave before the journal is cleared; the other
        // way round its exit lines would end up in this case's list.
        director().reset();
        journal.clear();
        director().runWithScene(page("a"));
        auto turn = PageTurnTransition::create(c.seconds, page("b"), c.backwards);
        EXPECT_EQ(turn->transitionName(), "pageTurn");
        EXPECT_EQ(turn->backwards(), c.backwards);
        Scene* b = turn->incoming();
        director().replaceScene(turn);
        frames(1);  // the turn starts, and its first 1/60 s counts
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"a.enter", "a.entered", "a.exitStarted", "b.enter"}));
        // An accepted touch would add a ".touch" line, which the exact journal comparison after
        // the turn would catch.
        director().touchBegan(1, {500, 500});  // ignored while the page turns
        director().touchEnded(1, {500, 500});
        // With the first step taken and one to come, this stops just short of the end: for 0.8 s
        // it is 1 + 46 = 47 of 48 steps.
        frames(c.steps - 2);
        EXPECT_TRUE(director().inTransition());
        // During the turn the transition itself is the running scene, and the new page takes its
        // place only at the end.
        EXPECT_EQ(director().runningScene(), turn.get());
        frames(1);
        EXPECT_FALSE(director().inTransition());
        EXPECT_EQ(director().runningScene(), b);
        // The old page exits before the new one is told that its entrance is finished.
        EXPECT_EQ(journal, (std::vector<std::string>{"a.enter", "a.entered", "a.exitStarted",
                                                     "b.enter", "a.exit", "b.entered"}));
        director().touchBegan(2, {500, 500});
        EXPECT_EQ(journal.back(), "b.touch");
        director().touchEnded(2, {500, 500});
    }
    // The trace is not cleared between cases, so its last scene event belongs to the last case:
    // forward, 0.5 s. That duration is exact in a float; 0.8 would not survive the comparison as a
    // double.
    auto scenes = Trace::shared().events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back().str("transition"), "pageTurn");
    EXPECT_EQ(scenes.back().str("layer"), "Page");
    EXPECT_EQ(scenes.back().fields["backwards"].asBool(), false);
    EXPECT_DOUBLE_EQ(scenes.back().fields["duration"].asDouble(), 0.5);
}

TEST_F(PageTurnTest, AReplacementAskedForDuringTheTurnIsKept) {
    director().runWithScene(page("a"));
    director().replaceScene(PageTurnTransition::create(1.0f, page("b")));
    frames(30);
    // A button pressed twice: another turn, then a plain replacement; the last one wins.
    director().replaceScene(PageTurnTransition::create(1.0f, page("c")));
    // Replaces the pending turn to c, which never starts: no line from c may appear in the
    // journal.
    director().replaceScene(page("d"));
    // Steps 31 to 60, so b's turn runs its full second even though a replacement is waiting.
    frames(30);  // b's turn ends
    EXPECT_EQ(journal.back(), "b.entered");
    frames(1);  // the kept replacement applies at the next frame
    EXPECT_EQ(director().runningScene()->firstLayerName(), "Page");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.enter", "a.entered", "a.exitStarted", "b.enter",
                                                 "a.exit", "b.entered", "b.exitStarted", "b.exit",
                                                 "d.enter", "d.entered"}));
    // Dropping everything shows that the discarded turn and its page c were released as well, not
    // just the scenes that ran.
    director().reset();
    EXPECT_EQ(objects::live<Page>(), 0);
    EXPECT_EQ(objects::live<PageTurnTransition>(), 0);
}

TEST_F(PageTurnTest, TheCurlingPageIsAPictureOfItsSceneOverTheOther) {
    fx::FakeGraphics gpu;
    Graphics::setCurrent(&gpu);
    for (bool backwards : {false, true}) {
        director().reset();
        director().runWithScene(page("old"));
        Scene* old = director().runningScene();
        auto turn = PageTurnTransition::create(1.0f, page("new"), backwards);
        Scene* next = turn->incoming();
        director().replaceScene(turn);
        frames(31);  // half-way
        // Forgets pictures made while stepping, so the count below covers this one draw.
        gpu.pictures.clear();
        fx::RecordingDrawer d;
        director().draw(d);
        // One quad for the scene lying flat, then the curling page as a mesh on top. The order
        // matters, as the page has to cover what lies below it.
        ASSERT_EQ(d.shape(), "qm") << backwards;
        // Under the page: the scene it uncovers (forward) or covers (backwards).
        EXPECT_EQ(d.calls[0].texture, pictureOf(backwards ? old : next));
        ASSERT_EQ(gpu.pictures.size(), 1u);
        EXPECT_EQ(gpu.pictures[0].width, 1024);
        EXPECT_EQ(gpu.pictures[0].height, 768);
        ASSERT_EQ(gpu.pictures[0].content.size(), 1u);
        // The page that curls is the old scene going forward and the new one going backwards, the
        // reverse of the choice for the quad underneath.
        EXPECT_EQ(gpu.pictures[0].content[0].texture, pictureOf(backwards ? next : old));
        EXPECT_NE(d.calls[1].texture, nullptr);
    }
}

TEST_F(PageTurnTest, WithoutADeviceThePageIsCutAtTheFold) {
    director().runWithScene(page("old"));
    director().replaceScene(PageTurnTransition::create(1.0f, page("new")));
    frames(1);
    fx::RecordingDrawer start;
    director().draw(start);
    // The new scene comes first, then the old page between a clip push and its pop, so the clip
    // touches only the page.
    EXPECT_EQ(start.shape(), "q(q)");
    EXPECT_EQ(start.calls[1].clip, Rect(0, 0, 1024, 768));
    frames(30);
    fx::RecordingDrawer half;
    director().draw(half);
    ASSERT_EQ(half.shape(), "q(q)");
    // At step 31 of 60 the page must be visibly cut, but neither whole nor nearly gone.
    EXPECT_GT(half.calls[1].clip.size.width, 100);
    EXPECT_LT(half.calls[1].clip.size.width, 924);
    // Step 59, so the turn is still running although nothing of the old page is left to draw.
    frames(28);
    fx::RecordingDrawer late;
    director().draw(late);
    EXPECT_EQ(late.shape(), "q");  // the fold has passed the middle's left edge
}

TEST_F(PageTurnTest, TheCurlStartsFlatAndEndsOffThePage) {
    PageCurl curl({1024, 768}, 32, 24);
    // 32 x 24 cells have 33 x 25 = 825 corners and 1536 triangles, which makes 4608 indices.
    ASSERT_EQ(curl.vertices().size(), 33u * 25u);
    ASSERT_EQ(curl.indices().size(), 32u * 24u * 6u);
    std::vector<Vec2> rest;
    for (auto& v : curl.vertices()) rest.push_back(v.pos);
    for (auto& h : curl.heights()) EXPECT_EQ(h, 0);
    // Every triangle of the grid, each once, whatever the order.
    auto triangles = [&curl] {
        std::multiset<std::array<uint16_t, 3>> all;
        const auto& idx = curl.indices();
        for (size_t k = 0; k + 2 < idx.size(); k += 3) {
            std::array<uint16_t, 3> t{idx[k], idx[k + 1], idx[k + 2]};
            // Sorting the three corners makes a triangle compare equal however it is rotated or
            // wound, while the multiset keeps repeats visible.
            std::sort(t.begin(), t.end());
            all.insert(t);
        }
        return all;
    };
    const auto grid = triangles();
    using Distinct = std::set<std::array<uint16_t, 3>>;
    // As many distinct triangles as there are triangles in total, so none occurs twice. Later
    // comparisons with `grid` then show that bending only reorders them.
    ASSERT_EQ(Distinct(grid.begin(), grid.end()).size(), 32u * 24u * 2u);

    curl.bend(0.5f);
    int lifted = 0, flat = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
        float h = curl.heights()[i];
        // Paper rolled round a cylinder rises no higher than its diameter; the small margin is for
        // rounding.
        EXPECT_LE(h, 2 * curl.radius() + 1e-3f);
        (h > 0 ? lifted : flat) += 1;
        if (h == 0) {
            // A point that has not been lifted must not have moved at all, hence the exact
            // comparison.
            EXPECT_EQ(curl.vertices()[i].pos, rest[i]);
        }
    }
    EXPECT_GT(lifted, 100);
    EXPECT_GT(flat, 100);
    // The lifted paper is drawn last: triangle heights never go down.
    const auto& idx = curl.indices();
    float previous = 0;
    for (size_t k = 0; k < idx.size(); k += 3) {
        // The sum of the corner heights stands for the triangle's height, as dividing by three
        // would not change the order.
        float h = curl.heights()[idx[k]] + curl.heights()[idx[k + 1]] + curl.heights()[idx[k + 2]];
        EXPECT_GE(h, previous);
        previous = h;
    }
    EXPECT_EQ(triangles(), grid);
    // The corner that leads has gone furthest; the opposite one has not moved.
    EXPECT_NE(curl.vertices()[32].pos, rest[32]);
    // With 33 vertices to a row, index 32 ends the first row and 24 x 33 = 792 begins the last, so
    // the two are opposite corners.
    EXPECT_EQ(curl.vertices()[24 * 33].pos, rest[24 * 33]);

    curl.bend(1);
    // Half a unit smaller than the page on each side, so a point resting on the edge counts as off
    // it.
    Rect inside{0.5f, 0.5f, 1023, 767};
    for (auto& v : curl.vertices())
        EXPECT_FALSE(inside.contains(v.pos)) << v.pos.x << "," << v.pos.y;

    // Back to flat from any shape, and a progress that is not a number is flat too.
    for (float t : {0.0f, std::nanf("")}) {
        // Bending first makes the flat result the work of the next call rather than a leftover of
        // an already flat page.
        curl.bend(0.7f);
        curl.bend(t);
        // Reordering must not lose triangles, even when the progress is not a number.
        ASSERT_EQ(curl.indices().size(), 32u * 24u * 6u);
        for (size_t i = 0; i < rest.size(); ++i) {
            EXPECT_EQ(curl.heights()[i], 0);
            EXPECT_EQ(curl.vertices()[i].pos, rest[i]);
        }
    }
}
