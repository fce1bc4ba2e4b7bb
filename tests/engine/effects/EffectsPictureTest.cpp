// The effects drawn through the headless GL context, against reviewed reference
// pictures in reference/ (STORYBOOK_UPDATE_REFERENCES=1 rewrites them).
#include <filesystem>

#include "engine/base/Random.h"
#include "engine/effects/GridActions.h"
#include "engine/effects/PageTurnTransition.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/effects/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

using namespace rt;

namespace {

// Within `tolerance` on every channel, except at most `allowed` of the pixels
// (edges of the distorted picture fall on slightly different pixels per driver).
::testing::AssertionResult looksLike(const std::string& name, const Frame& f, int tolerance = 24,
                                     double allowed = 0.01) {
    namespace fs = std::filesystem;
    // The reference lives in the source tree rather than the working directory, so rewriting it
    // changes the checked-in picture.
    std::string ref =
        std::string(STORYBOOK_SOURCE_DIR) + "/tests/engine/effects/reference/" + name + ".png";
    std::vector<uint8_t> png;
    // Encoding comes first because both the update path and the failure messages save these same
    // bytes.
    if (!image::encodePng(f.w, f.h, f.rgba, &png))
        return ::testing::AssertionFailure() << "cannot encode " << name;
    // Returns the path it was given, so a picture can be saved from inside the message expression
    // that reports where it went.
    auto write = [&](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::string error;
        writeFileAtomic(path, png.data(), png.size(), &error);
        return path;
    };
    // Update mode returns before any comparison, so the check passes whatever was drawn. It is
    // chosen by the first character alone being '1'.
    if (const char* u = std::getenv("STORYBOOK_UPDATE_REFERENCES"); u && *u == '1')
        return ::testing::AssertionSuccess() << "wrote " << write(ref);
    std::string actual = (fs::current_path() / "effects-actual" / (name + ".png")).string();
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    if (!image::decodeFile(ref, &w, &h, &want, false))
        return ::testing::AssertionFailure()
               << "no reference " << ref << "; actual " << write(actual);
    // The sizes must match before the loop below, which walks the reference's bytes and uses the
    // same index into the frame.
    if (w != f.w || h != f.h)
        return ::testing::AssertionFailure()
               << name << " is " << f.w << "x" << f.h << ", its reference " << w << "x" << h;
    size_t bad = 0;
    for (size_t i = 0; i < want.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(want[i + c]) - int(f.rgba[i + c])) > tolerance) {
                // Leaving the channel loop here counts a pixel once, however many of its channels
                // are off.
                ++bad;
                break;
            }
    double fraction = double(bad) / double(size_t(w) * size_t(h));
    // Exactly the allowed share still passes: in a 100 x 50 picture the default 0.01 lets 50 of
    // 5000 pixels differ, and the 51st fails.
    if (fraction > allowed)
        return ::testing::AssertionFailure() << name << ": " << fraction * 100
                                             << "% of the pixels differ; actual " << write(actual);
    return ::testing::AssertionSuccess();
}

// Counts pixels whose red, green or blue differs by more than `tolerance`; alpha is ignored. If
// the frames differ in size, the comparison stops at the end of the shorter one, so surplus pixels
// are not counted.
size_t differing(const Frame& a, const Frame& b, int tolerance = 8) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

Ref<Sprite> sprite(Ref<Texture> t, Vec2 at) {
    Ref<Sprite> s = Sprite::createWithTexture(std::move(t));
    s->setPosition(at);
    return s;
}

// A grey canvas with a four-colour picture in the middle.
Ref<Scene> pictureScene(Sprite** picture = nullptr) {
    Ref<Scene> s = Scene::create();
    s->add(sprite(solid(GlTest::kW, GlTest::kH, {60, 60, 60, 255}), {128, 96}));
    Ref<Sprite> p = sprite(quadrants(128, 96), {128, 96});
    // The pointer handed out does not own the sprite, so it is usable only as long as the scene
    // keeps it.
    if (picture) *picture = p.get();
    s->add(p);
    return s;
}

// A canvas of stripes, so a page over it shows where it lies.
Ref<Scene> stripedScene(Sprite** = nullptr) {
    std::vector<uint8_t> px(size_t(GlTest::kW) * GlTest::kH * 4);
    for (int y = 0; y < GlTest::kH; ++y)
        for (int x = 0; x < GlTest::kW; ++x) {
            uint8_t* p = &px[(size_t(y) * GlTest::kW + x) * 4];
            // Stripes are 16 pixels wide: x = 10 gives 0 (even, the darker yellow), x = 20 gives 1
            // (the paler one), x = 40 gives 2 and is darker again.
            bool stripe = (x / 16) % 2 == 0;
            p[0] = stripe ? 240 : 250, p[1] = stripe ? 200 : 240, p[2] = stripe ? 80 : 220;
            p[3] = 255;
        }
    Ref<Scene> s = Scene::create();
    s->add(
        sprite(Texture::fromPixels(GlTest::kW, GlTest::kH, std::move(px), "stripes"), {128, 96}));
    return s;
}

void frames(int n) {
    for (int i = 0; i < n; ++i) Director::shared().step(1.0f / 60);
}

class EffectsPictureTest : public GlTest {};

}  // namespace

TEST_F(EffectsPictureTest, WavesAtHalfTime) {
    Sprite* picture = nullptr;
    // The plain frame has to be taken before the action runs, and the steps below rely on the
    // scene still running after the draw, since `picture` only points into it.
    Frame plain = draw(pictureScene(&picture));
    picture->run(act::gridWaves(1.0f, {10, 10}, 2, 8, true, true));
    frames(30);
    Frame half = capture();
    EXPECT_TRUE(looksLike("waves_half", half));
    // A check of its own that the waves distort something; the reference comparison proves nothing
    // while references are being rewritten.
    EXPECT_GT(differing(plain, half), 500u);
    frames(30);  // over: drawn as before, to the pixel
    // With tolerance 0 a single colour level of difference counts, so a leftover grid that
    // resamples the picture even slightly would fail.
    EXPECT_EQ(differing(plain, capture(), 0), 0u);
}

TEST_F(EffectsPictureTest, ShakeMovesThePictureALittle) {
    Sprite* picture = nullptr;
    Frame plain = draw(pictureScene(&picture));
    picture->run(act::gridShake(1.0f, {10, 10}, 3, true));
    // A third of the way through the one-second action, so the shake is still running when
    // captured.
    frames(20);
    Frame shaken = capture();
    size_t moved = differing(plain, shaken);
    EXPECT_GT(moved, 100u);
    // The upper bound is half the picture's area, 128 x 96 / 2 = 6144 pixels; together with the
    // lower bound it replaces a reference picture.
    EXPECT_LT(moved, 128u * 96u / 2);
}

TEST_F(EffectsPictureTest, PageTurnAtHalfTime) {
    // The striped scene is the page: forward it curls away from the picture,
    // backwards it curls in over it.
    // (Backwards at half-time is the same picture as forward, so it is taken at a quarter.)
    struct Case {
        bool backwards;
        int steps;
        const char* reference;
    } cases[] = {{false, 30, "pageturn_half"}, {true, 15, "pageturn_back_quarter"}};
    for (auto& c : cases) {
        // Both builders take the same parameter, used or not, so that the conditional can pick
        // either as a function pointer. Default arguments do not carry over to such a pointer,
        // hence the explicit nullptr in the calls.
        auto from = c.backwards ? pictureScene : stripedScene;
        auto to = c.backwards ? stripedScene : pictureScene;
        Frame before = draw(from(nullptr));
        Director::shared().replaceScene(PageTurnTransition::create(1.0f, to(nullptr), c.backwards));
        frames(c.steps);
        EXPECT_TRUE(looksLike(c.reference, capture())) << c.reference;
        // Completes 60 steps whatever the case: 30 + 30 forward, 15 + 45 backwards.
        frames(60 - c.steps);
        Frame after = capture();
        EXPECT_FALSE(Director::shared().inTransition());
        // The finished turn must equal a fresh copy of the target scene drawn on its own. This
        // comes after the capture and the transition check, because drawing the copy changes what
        // is on screen.
        EXPECT_EQ(differing(after, draw(to(nullptr)), 0), 0u);
        // Guards the check above: the two scenes have to be clearly different for that match to
        // mean anything.
        EXPECT_GT(differing(before, after), 10000u);
    }
}

TEST_F(EffectsPictureTest, ParticlesGlowAroundTheEmitter) {
    ParticleConfig c;
    c.maxParticles = 40;
    c.emissionRate = 40;
    c.life = 1;
    c.speed = 70;
    c.angleVar = 180;
    c.startSize = 20;
    c.endSize = 6;
    c.startColor = {1, 0.6f, 0.2f, 1};
    c.endColor = {1, 0.2f, 0.1f, 0.2f};
    c.blend = ParticleConfig::blendFromFile(770, 1);
    // The reference needs the same particles on each run, so the seed is set before the system is
    // created.
    Random::shared().seed(7);
    Ref<Scene> s = Scene::create();
    s->add(sprite(solid(GlTest::kW, GlTest::kH, {20, 20, 40, 255}), {128, 96}));
    Ref<ParticleSystem> ps = ParticleSystem::create(c);
    ps->setPosition(128, 96);
    s->add(ps);
    draw(s);
    frames(40);
    Frame f = capture();
    EXPECT_TRUE(looksLike("particles", f));
    // At 70 units a second a particle covers about 47 in 40 steps, while the corner pixel is 123
    // across from the emitter and so has to keep the background colour.
    Color4 centre = f.at(128, 96), corner = f.at(5, 5);
    EXPECT_GT(centre.r, 150);
    EXPECT_TRUE(near(corner, {20, 20, 40, 255}));
}

TEST_F(EffectsPictureTest, AScrollViewShowsOnlyItsWindow) {
    Ref<Scene> s = Scene::create();
    s->add(sprite(solid(GlTest::kW, GlTest::kH, {60, 60, 60, 255}), {128, 96}));
    Ref<ScrollView> view = ScrollView::create({100, 60});
    view->setPosition(40, 30);
    Ref<Sprite> content = sprite(quadrants(200, 120), {0, 0});
    content->setAnchor({0, 0});
    view->setContainer(Node::create());
    view->container()->setContentSize({200, 120});
    view->container()->add(content);
    // The content's lower left corner lands at (40 - 50, 30 - 30) = (-10, 0), so it spans x -10 to
    // 190 and y 0 to 120, with its four colours meeting at (90, 60). The window spans only x 40 to
    // 140 and y 30 to 90. Both outside points below therefore lie over content that must be
    // clipped away, and the two inside points sit on either side of the meeting point.
    view->setContentOffset({-50, -30});
    s->add(view);
    Frame f = draw(s);
    EXPECT_TRUE(near(f.at(20, 20), {60, 60, 60, 255}));    // outside: the canvas
    EXPECT_TRUE(near(f.at(150, 100), {60, 60, 60, 255}));  // past the window
    // Inside, the content's middle: blue to the left and below, green up right.
    EXPECT_TRUE(near(f.at(80, 50), kBlue)) << str(f.at(80, 50));
    EXPECT_TRUE(near(f.at(100, 70), kGreen)) << str(f.at(100, 70));
}
