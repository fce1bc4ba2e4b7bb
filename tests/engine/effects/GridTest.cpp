/*
 * Runs wave and shake grid actions on a sprite and checks the grid points they compute, what the
 * node draws and what is left once they end. Time moves only through frames(), in steps of 1/60 s,
 * while drawn() visits the scene separately and reduces the result to a string such as "q" for a
 * plain quad or "m" for a mesh. A mesh appears only after a test has made gpu_ the current
 * Graphics; without it the action still runs and the node draws plainly. The expected step counts
 * follow from the durations, so changing a duration means recounting the frames.
 */
#include <gtest/gtest.h>

#include <random>

#include "EffectsFixture.h"
#include "engine/action/Actions.h"
#include "engine/effects/GridActions.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;
using fx::Drawn;

namespace {

Ref<Texture> solid(int w, int h) {
    return Texture::fromPixels(w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 255));
}

// A 200 x 100 picture at (300, 200) in a running scene.
class GridTest : public fx::EffectsTest {
  protected:
    // The base SetUp resets the director, so it has to come before the scene is built and run.
    void SetUp() override {
        EffectsTest::SetUp();
        scene_ = Scene::create();
        mud_ = Sprite::createWithTexture(solid(200, 100));
        mud_->setPosition(300, 200);
        scene_->add(mud_);
        director().runWithScene(scene_);
    }
    // Starts from an empty recording, so the string covers this visit alone; last_ keeps the calls
    // for closer checks until the next one.
    std::string drawn() {
        last_ = {};
        scene_->visit(last_, Affine{}, 255, {});
        return last_.shape();
    }

    Ref<Scene> scene_;
    Ref<Sprite> mud_;
    fx::RecordingDrawer last_;
    // Not current by default. The base TearDown clears the current Graphics before this member is
    // destroyed, so no pointer to it outlives the test.
    fx::FakeGraphics gpu_;
};

}  // namespace

TEST_F(GridTest, WithoutADeviceTheNodeDrawsPlainlyAndTheTimingHolds) {
    auto waves = act::gridWaves(1.0f, {10, 10}, 2, 5, true, true);
    mud_->run(waves);
    frames(1);
    EXPECT_TRUE(waves->attached());
    EXPECT_EQ(drawn(), "q");
    // 1 + 58 = 59 steps: the last moment at which the action must still be there.
    frames(58);
    EXPECT_TRUE(waves->attached());
    EXPECT_EQ(mud_->actionCount(), 1u);
    frames(1);  // 60 steps of 1/60 s
    EXPECT_FALSE(waves->attached());
    EXPECT_EQ(mud_->actionCount(), 0u);
    EXPECT_TRUE(mud_->children().empty());
}

TEST_F(GridTest, WhileRunningTheNodeIsDrawnAsAMeshOfItsPictureAndAfterwardsAsBefore) {
    Graphics::setCurrent(&gpu_);
    mud_->setOpacity(128);
    mud_->run(act::gridWaves(1.0f, {10, 5}, 2, 5, true, true));
    frames(30);
    EXPECT_EQ(drawn(), "m");  // the mesh stands in for the plain drawing
    const Drawn& mesh = last_.calls[0];
    // 10 x 5 cells have 11 x 6 = 66 shared corners, and two triangles per cell make 50 * 6 = 300
    // indices.
    EXPECT_EQ(mesh.vertices.size(), 11u * 6u);
    EXPECT_EQ(mesh.indices.size(), 10u * 5u * 6u);
    // The picture: the node alone, filling it, with its own opacity.
    ASSERT_EQ(gpu_.pictures.size(), 1u);
    const auto& pic = gpu_.pictures[0];
    EXPECT_EQ(pic.width, 200);
    EXPECT_EQ(pic.height, 100);
    ASSERT_EQ(pic.content.size(), 1u);
    // The node is drawn into the picture from the origin, not from its place in the scene at (300,
    // 200).
    EXPECT_EQ(pic.content[0].vertices[0].pos, Vec2(0, 0));
    EXPECT_EQ(pic.content[0].vertices[3].pos, Vec2(200, 100));
    EXPECT_EQ(pic.content[0].vertices[0].color.a, 128);
    // Mesh corners land around the node's place in the world, within the amplitude.
    Rect box = mud_->worldBoundingBox();
    // The waves have an amplitude of 5; the extra 0.01 allows for float rounding.
    for (auto& v : mesh.vertices) {
        EXPECT_GE(v.pos.x, box.minX() - 5.01f);
        EXPECT_LE(v.pos.x, box.maxX() + 5.01f);
        EXPECT_GE(v.pos.y, box.minY() - 5.01f);
        EXPECT_LE(v.pos.y, box.maxY() + 5.01f);
    }
    frames(30);
    EXPECT_EQ(drawn(), "q");
    EXPECT_TRUE(mud_->children().empty());
}

TEST_F(GridTest, WavesStartAndEndUndistortedAndStayWithinTheAmplitude) {
    auto waves = act::gridWaves(2.0f, {8, 8}, 2, 6, true, false);
    mud_->run(waves);
    // Read before the first step, while the points are still undistorted.
    auto rest = waves->points();
    float most = 0;
    // 119 of the 120 steps in 2 s, so the action is still running at each reading.
    for (int i = 0; i < 119; ++i) {
        frames(1);
        for (size_t k = 0; k < rest.size(); ++k) {
            Vec2 d = waves->points()[k] - rest[k];
            EXPECT_EQ(d.x, 0);  // horizontal only: points move up and down
            most = std::max(most, std::abs(d.y));
        }
    }
    EXPECT_LE(most, 6.0f);
    // Guards against waves that stay in range only because they hardly move.
    EXPECT_GT(most, 5.5f);
    // Sets the end state directly, without the step that would finish the action.
    waves->update(1);
    EXPECT_EQ(waves->points(), rest);
}

TEST_F(GridTest, ShakeStaysWithinItsRangeAndRepeatsExactly) {
    // Runs one shake from start to finish and returns its points for each frame. 29 of the 30
    // steps are recorded; the last one ends the action, leaving the node free for the next run.
    auto record = [&](bool depth) {
        auto shake = act::gridShake(0.5f, {10, 10}, 3, depth);
        mud_->run(shake);
        std::vector<std::vector<Vec2>> seen;
        auto rest = shake->points();
        for (int i = 0; i < 29; ++i) {
            frames(1);
            seen.push_back(shake->points());
            for (size_t k = 0; k < rest.size(); ++k) {
                Vec2 d = seen.back()[k] - rest[k];
                // Depth also moves a point along its line from the centre by distance * z /
                // kEyeDistance. The farthest corner lies sqrt(100² + 50²), just under 112, from
                // the centre, and z is at most 3.
                float slack = depth ? 3 * 112 / GridShake::kEyeDistance : 0;
                EXPECT_LE(std::abs(d.x), 3 + slack);
                EXPECT_LE(std::abs(d.y), 3 + slack);
            }
        }
        frames(1);
        EXPECT_FALSE(shake->attached());
        return seen;
    };
    auto a = record(true);
    EXPECT_NE(a[0], a[1]);  // a new jitter every frame
    // A new action must start its random sequence afresh, not carry on from the last one.
    EXPECT_EQ(a, record(true));
    EXPECT_NE(a, record(false));
}

TEST_F(GridTest, ShakeJittersAsTheStandardDistributionDraws) {
    // The points are the rest points moved by uniform_int_distribution's
    // draws from a minstd_rand seeded with 1, draw for draw: for small
    // ranges, a large one, and with depth and without.
    for (int range : {1, 3, 7, 1000, 1 << 29})
        for (bool depth : {false, true}) {
            SCOPED_TRACE(range);
            SCOPED_TRACE(depth);
            auto shake = act::gridShake(0.5f, {6, 4}, range, depth);
            mud_->run(shake);
            std::vector<Vec2> rest = shake->points();
            std::minstd_rand random(1);
            std::uniform_int_distribution<int> jitter(-range, range);
            Vec2 centre{mud_->contentSize().width / 2, mud_->contentSize().height / 2};
            for (int f = 0; f < 5; ++f) {
                frames(1);
                std::vector<Vec2> want = rest;
                for (size_t i = 0; i < want.size(); ++i) {
                    // The order of draws is part of what is checked: x, y, then z only with depth.
                    // One draw more or less would shift all later points.
                    float dx = float(jitter(random));
                    float dy = float(jitter(random));
                    want[i] += Vec2{dx, dy};
                    if (depth) {
                        float z = float(jitter(random));
                        // Scales from the rest point, not the jittered one. For the corner (0, 0)
                        // the offset from the centre is (-100, -50), so a positive z pushes it
                        // outwards.
                        want[i] += (rest[i] - centre) * (z / GridShake::kEyeDistance);
                    }
                }
                ASSERT_EQ(shake->points(), want) << "frame " << f;
            }
            // Only 5 of 30 steps have run, so the shake must be stopped before the next one starts
            // on the same node.
            mud_->stopAllActions();
        }
}

TEST_F(GridTest, InASequenceTheGridOnlyShowsDuringItsPart) {
    Graphics::setCurrent(&gpu_);
    auto shake = act::gridShake(1.0f, {10, 10}, 3, true);
    mud_->run(act::sequence(act::delay(0.2f), shake, act::delay(0.5f)));
    // The 0.2 s delay lasts 12 steps: step 11 is still inside it and step 13 is in the shake. The
    // shake's 60 steps end at step 72, after 11 + 2 + 58 + 1.
    frames(11);
    EXPECT_EQ(drawn(), "q");
    frames(2);
    EXPECT_EQ(drawn(), "m");
    frames(58);
    EXPECT_EQ(drawn(), "m");
    frames(1);  // 1.2 s
    EXPECT_EQ(drawn(), "q");
    EXPECT_FALSE(shake->attached());
}

TEST_F(GridTest, RemovingTheNodeMidEffectLeavesNothingBehind) {
    Graphics::setCurrent(&gpu_);
    // The baseline counts include what SetUp made, so later counts must return to these numbers
    // rather than to zero.
    int sprites = objects::live<Sprite>(), textures = objects::live<Texture>();
    int actions = objects::live<GridWaves>() + objects::live<GridShake>();
    for (bool cleanup : {true, false}) {
        auto pic = Sprite::createWithTexture(solid(64, 64));
        scene_->add(pic);
        pic->run(act::gridWaves(5.0f, {10, 10}, 2, 5, true, true));
        pic->run(act::sequence(act::delay(0.1f), act::gridShake(5.0f, {4, 4}, 3, false)));
        // 20 steps are about 0.33 s, past the 0.1 s delay, so both grids are on the node when it
        // is removed.
        frames(20);
        // Makes the grids take their pictures, so textures are at stake too. The recording holds
        // plain pointers and keeps none of them alive.
        drawn();
        EXPECT_NE(pic->visitHook(), nullptr);
        pic->removeFromParent(cleanup);
        pic.reset();
        frames(1);
        EXPECT_EQ(objects::live<Sprite>(), sprites) << cleanup;
        EXPECT_EQ(objects::live<Texture>(), textures) << cleanup;
        EXPECT_EQ(objects::live<GridWaves>() + objects::live<GridShake>(), actions) << cleanup;
    }
    // Stopping by hand restores the node at once.
    auto waves = act::gridWaves(5.0f, {10, 10}, 2, 5, true, true);
    mud_->run(waves);
    frames(2);
    mud_->stopAction(waves);
    EXPECT_EQ(drawn(), "q");
    // The hook is what puts the grid in place of the node's own drawing; it must go without
    // waiting for another step.
    EXPECT_EQ(mud_->visitHook(), nullptr);
}

TEST_F(GridTest, OddCasesDrawPlainly) {
    // The device refuses the picture.
    gpu_.fail = true;
    Graphics::setCurrent(&gpu_);
    mud_->run(act::gridWaves(1.0f, {10, 10}, 2, 5, true, true));
    frames(5);
    EXPECT_EQ(drawn(), "q");
    // A node without a size has nothing to distort (logged).
    gpu_.fail = false;
    auto empty = Node::create();
    scene_->add(empty);
    auto waves = act::gridWaves(1.0f, {10, 10}, 2, 5, true, true);
    empty->run(waves);
    EXPECT_FALSE(waves->attached());
    // The listener set up by the fixture collects these lines; exactly one is expected.
    EXPECT_EQ(logged({"grid:", "no size"}), 1);
    // Grids out of range are clamped (logged).
    EXPECT_EQ(act::gridShake(1, {0, 500}, 3, true)->grid(), (GridSize{1, GridAction::kMaxCells}));
    // The log names the size asked for, not the clamped one.
    EXPECT_EQ(logged({"grid:", "0x500"}), 1);
    // A hidden node draws nothing, through the grid or not.
    mud_->setVisible(false);
    // The waves started above are only 5 steps into their 60, so this covers a hidden node with a
    // grid still on it.
    EXPECT_EQ(drawn(), "");
}
