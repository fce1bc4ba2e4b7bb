/*
 * Drives ParticleSystem from property lists built in the tests and judges it by particle counts,
 * drawn quads and log lines. steady() gives the base fields, with() changes some, plistOf() turns
 * them into file text, and start() stores that text and puts the resulting system into a running
 * scene. frames(n) then moves time on by n steps of 1/60 s, so many expectations are step counts
 * worked out from rate, life and duration. The director, the random generator and the log list
 * outlast a single step, so tests reset, seed or clear them before the part that depends on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "EffectsFixture.h"
#include "engine/base/Random.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Scene.h"

using namespace eng;
using fx::Drawn;

namespace {

using Fields = std::map<std::string, std::string>;

// std::to_string writes six fixed decimals and no exponent, so 0.51 becomes 0.510000 and 1e30 a
// long row of digits. Anything below half a millionth would come out as zero.
std::string real(double v) {
    return "<real>" + std::to_string(v) + "</real>";
}

// A steady emitter: 30 a second, each living 0.51 s (31 steps of 1/60 s), for
// 0.99 s (the first 60 steps), no variances, not moving.
Fields steady() {
    // 30 a second times 0.51 s is about 15 alive at once, well below the cap of 50, so the cap
    // plays no part unless a test lowers it. Over a life the size falls from 10 to 4 and the alpha
    // from 1 to 0, while the colour stays red.
    return {{"maxParticles", real(50)},
            {"particleLifespan", real(0.51)},
            {"emissionRate", real(30)},
            {"duration", real(0.99)},
            {"startParticleSize", real(10)},
            {"finishParticleSize", real(4)},
            {"startColorRed", real(1)},
            {"startColorGreen", real(0)},
            {"startColorBlue", real(0)},
            {"startColorAlpha", real(1)},
            {"finishColorRed", real(1)},
            {"finishColorGreen", real(0)},
            {"finishColorBlue", real(0)},
            {"finishColorAlpha", real(0)},
            {"blendFuncSource", "<integer>770</integer>"},
            {"blendFuncDestination", "<integer>1</integer>"}};
}

// A property list with the fields; an empty value leaves the key out.
std::string plistOf(const Fields& fields) {
    // Values are pasted in as they are, so each must be a complete element like those real()
    // makes. The map keeps its keys sorted, so equal fields give equal text.
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (auto& [k, v] : fields)
        if (!v.empty()) s += "  <key>" + k + "</key>" + v + "\n";
    return s + "</dict>\n</plist>\n";
}

// Works on its own copy of f, so the base fields stay as they were. A change to "" leaves the key
// in the map but makes plistOf() skip it, which is how a test drops a field.
Fields with(Fields f, const Fields& changes) {
    for (auto& [k, v] : changes) f[k] = v;
    return f;
}

class ParticleTest : public fx::EffectsTest {
  protected:
    // A running scene holding the system made from `fields`.
    Ref<ParticleSystem> start(const Fields& fields, const std::string& name = "fx.plist") {
        put(name, plistOf(fields));
        // Some tests call start() more than once, so the director is reset before it is given
        // another scene.
        director().reset();
        scene_ = Scene::create();
        director().runWithScene(scene_);
        auto ps = ParticleSystem::create(name);
        // A refused file gives a null system: the scene then runs empty and the caller receives
        // the null to check.
        if (ps) scene_->add(ps);
        return ps;
    }
    // Particle centres as drawn (world space).
    static std::vector<Vec2> centres(ParticleSystem& ps) {
        fx::RecordingDrawer d;
        // The system is visited directly, not through the scene, so its parent's world transform
        // has to be passed in to get world positions. Without a parent the identity stands in.
        ps.visit(d, ps.parent() ? ps.parent()->toWorldTransform() : Affine{}, 255, {});
        std::vector<Vec2> out;
        for (auto& q : d.only(Drawn::Quad)) out.push_back(q.centre());
        return out;
    }
    Ref<Scene> scene_;
};

}  // namespace

// A particle ages in the step it is born in, so that step is the first of its 31: one born on step
// 2 is gone on step 32. On step 75, thirty have been born (steps 2 to 60) and the 22 born up to
// step 44 are dead, which leaves 8. The one born on step 60 is the last, still there on step 89
// and gone on step 90.
TEST_F(ParticleTest, CountsFollowRateLifeAndDurationThenTheSystemRemovesItself) {
    auto ps = start(steady());
    ASSERT_TRUE(ps);
    ps->setAutoRemove(true);
    // Births on every second step; each lives 31 steps; emission ends at step 60.
    struct Check {
        int step, count;
        bool emitting;
    } checks[] = {{1, 0, true},   {2, 1, true},    {20, 10, true}, {30, 15, true},
                  {45, 15, true}, {60, 15, false}, {75, 8, false}, {89, 1, false}};
    int at = 0;
    for (auto& c : checks) {
        // The table holds absolute steps while frames() takes a difference, so the rows must stay
        // in rising order.
        frames(c.step - at);
        at = c.step;
        EXPECT_EQ(ps->particleCount(), c.count) << "step " << c.step;
        EXPECT_EQ(ps->isEmitting(), c.emitting) << "step " << c.step;
        EXPECT_EQ(ps->parent(), scene_.get()) << "step " << c.step;
    }
    frames(1);  // the last one dies and the system leaves its parent
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(ps->parent(), nullptr);
    EXPECT_TRUE(scene_->children().empty());
    // Leaving the parent is not enough: the system must not keep a timer either.
    EXPECT_EQ(ps->timerCount(), 0u);
}

// On step 600 the endless system holds the fifteen born on steps 572 to 600; the one born on step
// 570 has just died. A duration of -1 is what makes it endless.
TEST_F(ParticleTest, WithoutAutoRemoveAFinishedSystemStaysAndForeverNeverStops) {
    auto done = start(steady());
    put("forever.plist", plistOf(with(steady(), {{"duration", real(-1)}})));
    auto endless = ParticleSystem::create("forever.plist");
    // Joins the scene that start() made. A second start() would reset the director and take the
    // first system out of the running scene.
    scene_->add(endless);
    frames(600);
    EXPECT_EQ(done->parent(), scene_.get());
    EXPECT_EQ(done->particleCount(), 0);
    EXPECT_TRUE(endless->isEmitting());
    EXPECT_EQ(endless->particleCount(), 15);
}

// Twenty steps give ten births, and thirty more running steps would raise the count to 15. A count
// still at 10 shows that time did not reach the system, first while paused and then while out of
// the scene.
TEST_F(ParticleTest, PauseAndLeavingTheSceneFreezeTheSimulation) {
    auto ps = start(steady());
    frames(20);
    director().pause();
    frames(30);
    EXPECT_EQ(ps->particleCount(), 10);
    director().resume();
    ps->removeFromParent(false);
    frames(30);
    EXPECT_EQ(ps->particleCount(), 10);
}

// The oldest particle is born on step 2 and dies on step 32, so ten steps after the stop at step
// 20 all ten are still there; by step 50 the last is gone. After reset() twenty steps give ten
// again, so the emission clock starts from zero too.
TEST_F(ParticleTest, StopLetsParticlesDieAndResetStartsOver) {
    auto ps = start(with(steady(), {{"duration", real(-1)}}));
    frames(20);
    ps->stop();
    frames(10);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 10);  // none born, none old enough to die
    frames(30);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->reset();
    EXPECT_TRUE(ps->isEmitting());
    frames(20);
    EXPECT_EQ(ps->particleCount(), 10);
    // With particles alive, a reset drops them at once: the count is read without a frame in
    // between.
    ps->reset();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, MaxParticlesCapsTheCountAndTheRateFallsBackToMaxOverLife) {
    // No emissionRate: 12 over a life of 0.51 s, about 23.5 a second, capped at 12.
    auto ps = start(
        with(steady(), {{"emissionRate", ""}, {"maxParticles", real(12)}, {"duration", real(-1)}}));
    ASSERT_TRUE(ps);
    EXPECT_NEAR(ps->config().emissionRate, 12 / 0.51, 1e-3);
    int most = 0;
    for (int i = 0; i < 120; ++i) {
        // The count is sampled after every step for two seconds, so even one step above 12 would
        // show. Filling up takes about half a second.
        frames(1);
        most = std::max(most, ps->particleCount());
    }
    EXPECT_EQ(most, 12);
}

TEST_F(ParticleTest, SeededVariancesRepeatExactly) {
    Fields f = with(steady(), {{"particleLifespanVariance", real(0.3)},
                               {"speed", real(80)},
                               {"speedVariance", real(40)},
                               {"angleVariance", real(180)},
                               {"sourcePositionVariancex", real(20)}});
    auto run = [&] {
        // Seeding comes before start(), so numbers drawn while the system is being made are
        // repeated as well.
        Random::shared().seed(1234);
        auto ps = start(f);
        std::vector<int> counts;
        for (int i = 0; i < 40; ++i) {
            frames(1);
            counts.push_back(ps->particleCount());
        }
        return std::make_pair(counts, centres(*ps));
    };
    auto a = run();
    auto b = run();
    EXPECT_EQ(a.first, b.first);
    ASSERT_EQ(a.second.size(), b.second.size());
    // Compared without tolerance: the same seed must give the same draws in the same order, and so
    // identical positions.
    for (size_t i = 0; i < a.second.size(); ++i) EXPECT_EQ(a.second[i], b.second[i]);
    // Lives of 0.21..0.81 s: some die earlier than without variance.
    EXPECT_LT(a.first.back(), 20);
}

TEST_F(ParticleTest, FreeParticlesStayBehindAndRelativeOnesFollowTheEmitter) {
    for (auto mode : {ParticleSystem::Positions::Free, ParticleSystem::Positions::Relative}) {
        auto ps = start(with(steady(), {{"duration", real(-1)}}));
        // Mode and place are set before any step runs, so the particle born on step 2 is born
        // under both.
        ps->setPositions(mode);
        ps->setPosition(100, 100);
        frames(2);  // one particle, born at (100, 100), not moving
        // No frame runs after this move, so no simulation step can account for where the particle
        // is drawn: a free one stays at 100 and a relative one shifts by 200 to 300.
        ps->setPosition(300, 100);
        auto c = centres(*ps);
        ASSERT_EQ(c.size(), 1u);
        float expectX = mode == ParticleSystem::Positions::Free ? 100 : 300;
        EXPECT_NEAR(c[0].x, expectX, 1e-3);
        EXPECT_NEAR(c[0].y, 100, 1e-3);
    }
}

TEST_F(ParticleTest, GravityAndRadiusModesMoveParticles) {
    const float dt = 1.0f / 60;
    // Steps until the first birth, then 30 more: the particle has moved 31 steps.
    auto firstBorn = [&](ParticleSystem& ps) {
        while (ps.particleCount() == 0) frames(1);
        // At 0.5 a second births are 120 steps apart, so no second particle appears in these 30.
        // The lives used, 2 s and 1.2 s, are 120 and 72 steps, so the first does not die either.
        frames(30);
        auto c = centres(ps);
        // An EXPECT, since googletest's ASSERT macros cannot be used in a function that returns a
        // value. The return below therefore has to cope with an empty list.
        EXPECT_EQ(c.size(), 1u);
        return c.empty() ? Vec2{} : c[0];
    };
    const int n = 31;

    // Gravity: straight up at 60 a second, pulled down by 120 (velocity first, then position).
    auto up = start(with(steady(), {{"speed", real(60)},
                                    {"angle", real(90)},
                                    {"gravityy", real(-120)},
                                    {"particleLifespan", real(2)},
                                    {"emissionRate", real(0.5)},
                                    {"duration", real(-1)}}));
    Vec2 p = firstBorn(*up);
    EXPECT_NEAR(p.x, 0, 1e-3);
    // Updating velocity first makes the fall a sum of 1 to n: 31 up less 120 / 3600 * 496 = 16.53
    // down, so y is about 14.47. Moving first would sum 0 to n - 1 and give 15.5, far outside the
    // tolerance.
    EXPECT_NEAR(p.y, 60 * n * dt - 120 * dt * dt * n * (n + 1) / 2, 0.01);

    // Radius: from 100 towards 0 over a life of 1.2 s while turning 90 degrees a second.
    auto ring = start(with(steady(), {{"emitterType", "<integer>1</integer>"},
                                      {"maxRadius", real(100)},
                                      {"minRadius", real(0)},
                                      {"rotatePerSecond", real(90)},
                                      {"angle", real(0)},
                                      {"particleLifespan", real(1.2)},
                                      {"emissionRate", real(0.5)},
                                      {"duration", real(-1)}}));
    p = firstBorn(*ring);
    // After 31 steps the radius is 100 - 43.06 = 56.94 and the turn 46.5 degrees, positive from
    // the x axis towards y.
    EXPECT_NEAR(p.length(), 100 - 100 / 1.2f * n * dt, 0.01);
    EXPECT_NEAR(std::atan2(p.y, p.x), degToRad(90.0f * n * dt), 1e-4);
}

TEST_F(ParticleTest, QuadsShareOneTextureAndFollowTheFilesLook) {
    auto ps = start(with(steady(), {{"duration", real(-1)}}));
    frames(20);
    fx::RecordingDrawer d;
    scene_->visit(d, Affine{}, 255, {});
    auto quads = d.only(Drawn::Quad);
    ASSERT_EQ(quads.size(), 10u);
    for (auto& q : quads) {
        // Pointer equality: the quads must share the very texture object the system holds, not
        // equal copies.
        EXPECT_EQ(q.texture, ps->texture().get());
        // SRC_ALPHA, ONE on premultiplied pictures is ONE, ONE.
        EXPECT_EQ(q.blend, (BlendMode{BlendFactor::One, BlendFactor::One}));
        // Red stays at 255 on older, fading particles too, so the vertex colour is not multiplied
        // by alpha.
        EXPECT_EQ(q.vertices[0].color.r, 255);
        EXPECT_EQ(q.vertices[0].color.g, 0);
    }
    // The newest is 10 wide and opaque; sizes and alphas shrink with age.
    float widest = 0;
    uint8_t mostOpaque = 0;
    for (auto& q : quads) {
        widest = std::max(widest, q.vertices[1].pos.x - q.vertices[0].pos.x);
        mostOpaque = std::max(mostOpaque, q.vertices[0].color.a);
    }
    // The newest has already aged one step: its size is 10 - 0.196 = 9.804, and its alpha 1 - 1 /
    // 30.6, about 246 of 255, which is why the next check allows 245.
    EXPECT_NEAR(widest, 10 - 6 / 0.51f / 60, 0.01);
    EXPECT_GE(mostOpaque, 245);
    // Node opacity scales the alpha; nothing is drawn at 0.
    ps->setOpacity(0);
    // Needs a fresh recorder, because d still holds the ten quads from the first visit.
    fx::RecordingDrawer none;
    scene_->visit(none, Affine{}, 255, {});
    EXPECT_TRUE(none.calls.empty());
}

TEST_F(ParticleTest, BlendNumbersFromFiles) {
    using F = BlendFactor;
    // Just the source factor 770 is rewritten, to One; the other known numbers map straight to
    // their factor. In the last row neither number is known and the whole pair falls back to the
    // default.
    struct Case {
        int src, dst;
        BlendMode want;
    } cases[] = {
        {770, 1, {F::One, F::One}},                      // additive glow
        {770, 771, {F::One, F::OneMinusSrcAlpha}},       // straight-alpha "normal"
        {1, 771, {F::One, F::OneMinusSrcAlpha}},         // premultiplied normal
        {774, 0, {F::DstColor, F::Zero}},                // multiply
        {772, 773, {F::DstAlpha, F::OneMinusDstAlpha}},  //
        {12345, 99, BlendMode::premultiplied()},         // not blend factors
    };
    for (auto& c : cases)
        EXPECT_EQ(ParticleConfig::blendFromFile(c.src, c.dst), c.want) << c.src << "," << c.dst;
}

TEST_F(ParticleTest, BadFilesLogAndYieldNothing) {
    // `why` is the part of the log line that names the reason. In norate.plist the rate is missing
    // and the life is 0, so max over life has no divisor; the complaint names emissionRate, not
    // the life.
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"garbage.plist", "this is <not xml", ""},
        {"array.plist", "<plist version=\"1.0\"><array><real>1</real></array></plist>",
         "not a dictionary"},
        {"empty.plist", plistOf({}), "maxParticles"},
        {"zero.plist", plistOf(with(steady(), {{"maxParticles", real(0)}})), "maxParticles"},
        {"dead.plist", plistOf(with(steady(), {{"particleLifespan", real(-1)}})),
         "particleLifespan"},
        {"norate.plist",
         plistOf(with(steady(), {{"emissionRate", ""}, {"particleLifespan", real(0)}})),
         "emissionRate"},
        {"type.plist", plistOf(with(steady(), {{"emitterType", "<integer>7</integer>"}})),
         "emitterType 7"},
        {"word.plist", plistOf(with(steady(), {{"speed", "<string>fast</string>"}})), "speed"},
        // Past an int's range: clamped, not cast (undefined behaviour).
        {"hugetype.plist", plistOf(with(steady(), {{"emitterType", real(1e30)}})),
         "emitterType 2147483647"},
        {"lowtype.plist", plistOf(with(steady(), {{"emitterType", real(-1e300)}})),
         "emitterType -2147483648"},
    };
    for (auto& c : cases) {
        put(c.name, c.text);
        // Clearing before each create() ties the count of exactly one line to this file.
        logs_.clear();
        EXPECT_FALSE(ParticleSystem::create(c.name)) << c.name;
        EXPECT_EQ(logged({"particles:", c.name, c.why}), 1) << c.name;
    }
    logs_.clear();
    EXPECT_FALSE(ParticleSystem::create("nowhere.plist"));
    EXPECT_EQ(logged({"particles:", "nowhere.plist"}), 1);
}

TEST_F(ParticleTest, HugeCountsAreClamped) {
    // Too large a maximum is cut to the limit and the file still loads, unlike a maximum of 0,
    // which is refused.
    auto ps = start(with(steady(), {{"maxParticles", real(1e9)}}));
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->config().maxParticles, ParticleConfig::kMaxParticles);
    // Blend numbers past an int's range are no blend factors: the default stays.
    ps = start(with(steady(), {{"blendFuncSource", real(1e30)},
                               {"blendFuncDestination", real(-3e38)},
                               {"speed", real(1e300)}}));
    ASSERT_TRUE(ps);
    EXPECT_EQ(ps->config().blend, BlendMode::premultiplied());
    // 1e300 is beyond a float's range of about 3.4e38, where a plain conversion could end in
    // infinity.
    EXPECT_TRUE(std::isfinite(ps->config().speed));
}

TEST_F(ParticleTest, TextureIsFoundBesideTheFileOrReplacedByASoftDot) {
    // A 2x2 PNG next to the particle file in a sub-folder.
    std::vector<uint8_t> png;
    // Sixteen bytes are four pixels of four channels, all 255.
    ASSERT_TRUE(image::encodePng(2, 2, std::vector<uint8_t>(16, 255), &png));
    put("fx/dot.png", std::string(png.begin(), png.end()));
    auto found =
        start(with(steady(), {{"textureFileName", "<string>dot.png</string>"}}), "fx/found.plist");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->texture()->width(), 2);
    // The picture is named without its folder, so it has to be looked for in fx/, and without a
    // recorded miss on the way.
    EXPECT_EQ(Files::shared().missCount(), 0);

    logs_.clear();
    auto lost =
        start(with(steady(), {{"textureFileName", "<string>gone.png</string>"}}), "lost.plist");
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->texture()->width(), 32);
    EXPECT_EQ(logged({"particles:", "gone.png", "soft dot"}), 1);
    // The dot is white, opaque in the middle and clear at the corners.
    const auto& px = lost->texture()->pixels();
    // Four bytes a pixel with alpha last: row 16, column 16 is pixel 528, so its alpha is byte
    // 2115. Byte 3 is the alpha of the first pixel, a corner.
    EXPECT_GT(px[(16 * 32 + 16) * 4 + 3], 240);
    EXPECT_EQ(px[3], 0);
}

TEST_F(ParticleTest, RemovedSystemsLeaveNothingAlive) {
    // Counts are compared with those taken here, not with 0, so objects that were alive already do
    // not matter.
    int before = objects::live<ParticleSystem>();
    int textures = objects::live<Texture>();
    {
        auto ps = start(with(steady(), {{"duration", real(-1)}}));
        frames(10);
        ps->removeFromParent();
    }
    // The director and scene_ both refer to the scene, so both must let go before the counts are
    // read.
    director().reset();
    scene_.reset();
    EXPECT_EQ(objects::live<ParticleSystem>(), before);
    EXPECT_EQ(objects::live<Texture>(), textures);
}
