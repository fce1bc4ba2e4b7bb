// Drawing through the headless GL context: pixels where they should be,
// frames against reviewed reference pictures, batching, clips, meshes, texture
// uploads and a lost context.
#include <thread>

#include <unistd.h>

#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/render/android/HostContext.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

using namespace rt;

namespace {

// Sprites here are placed by their centre: a 20x10 picture at (50, 40) covers x 40..60 and y
// 35..45. The probe coordinates in the tests below rely on this.
Ref<Sprite> sprite(Ref<Texture> t, Vec2 at) {
    Ref<Sprite> s = Sprite::createWithTexture(std::move(t));
    s->setPosition(at);
    return s;
}

// The background is an ordinary sprite, added first so that later sprites of equal z cover it. It
// costs a quad and a texture of its own, so tests that count either start from a bare
// Scene::create() instead.
Ref<Scene> sceneOn(Color4 background) {
    Ref<Scene> scene = Scene::create();
    scene->add(sprite(solid(GlTest::kW, GlTest::kH, background), {GlTest::kW / 2, GlTest::kH / 2}));
    return scene;
}

// Corners run bottom-left, bottom-right, top-left, top-right, with y pointing up. The second
// texture coordinate runs the other way, 1 at the bottom and 0 at the top, because pictures store
// their top row first; swapping it would draw them upside down.
void rectQuad(const Rect& r, Vertex v[4], Color4 c = {255, 255, 255, 255}) {
    v[0] = {{r.minX(), r.minY()}, {0, 1}, c};
    v[1] = {{r.maxX(), r.minY()}, {1, 1}, c};
    v[2] = {{r.minX(), r.maxY()}, {0, 0}, c};
    v[3] = {{r.maxX(), r.maxY()}, {1, 0}, c};
}

// ---- scenes with reviewed reference pictures

Ref<Scene> spriteScene() {
    Ref<Scene> s = sceneOn({60, 60, 60, 255});
    s->add(sprite(quadrants(64, 48), {80, 96}));
    return s;
}

Ref<Scene> rotatedScaledScene() {
    Ref<Scene> s = sceneOn({60, 60, 60, 255});
    Ref<Sprite> a = sprite(quadrants(64, 48), {90, 100});
    a->setRotation(30);  // clockwise
    a->setScale(1.5f, 0.75f);
    s->add(a);
    Ref<Sprite> b = sprite(quadrants(64, 48), {200, 60});
    b->setAnchor({0, 0});
    b->setRotation(-90);
    b->setScale(0.5f);
    s->add(b);
    return s;
}

// The three large squares overlap in pairs so that blending shows over another sprite as well as
// over the background: red covers x 40..120, green 80..160 and blue 120..200.
Ref<Scene> opacityScene() {
    Ref<Scene> s = sceneOn({40, 40, 40, 255});
    s->add(sprite(solid(80, 80, kRed), {80, 110}));
    Ref<Sprite> green = sprite(solid(80, 80, kGreen), {120, 90});
    green->setOpacity(128);
    s->add(green);
    // Two sources of transparency multiply here: picture alpha 128 and opacity 200 give 128 * 200
    // / 255, about 100.
    Ref<Sprite> blue = sprite(solid(80, 80, {0, 0, 255, 128}), {160, 110});  // picture alpha
    blue->setOpacity(200);
    s->add(blue);
    Ref<Sprite> tinted = sprite(solid(60, 40, kWhite), {200, 40});
    tinted->setColor({255, 128, 0});
    s->add(tinted);
    return s;
}

Ref<Scene> zOrderScene() {
    Ref<Scene> s = sceneOn({40, 40, 40, 255});
    // Equal z: later arrivals on top. A lower z added last still goes under.
    const Color4 colours[] = {kRed, kGreen, kBlue};
    // Each 70x70 square is 35 right and 15 up from the last, so neighbours share a 35x55 area
    // where the order among equals can be seen.
    for (int i = 0; i < 3; ++i)
        s->add(sprite(solid(70, 70, colours[i]), {70.f + 35 * i, 90.f + 15 * i}), 1);
    // The bar spans x 28..228 and y 85..115, crossing all three squares. It shows only where they
    // leave it uncovered, at the ends.
    s->add(sprite(solid(200, 30, kYellow), {128, 100}), 0);
    // A child with negative z is drawn below its parent.
    Ref<Sprite> parent = sprite(solid(40, 40, kWhite), {215, 150});
    Ref<Sprite> under = sprite(solid(40, 40, {255, 0, 255, 255}), {40, 0});
    parent->add(under, -1);
    s->add(parent, 2);
    return s;
}

// A 128x64 sheet: the quadrant picture at (0, 0) as it is, and at (64, 0)
// turned 90° clockwise, as atlas packers store rotated frames.
Ref<Texture> atlasSheet() {
    const int w = 48, h = 32, W = 128, H = 64;
    // The sheet starts fully transparent, so texels outside the two copies stay empty.
    std::vector<uint8_t> src = quadrantPixels(w, h), px(size_t(W) * H * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &src[(size_t(y) * w + x) * 4];
            std::copy(s, s + 4, &px[(size_t(y) * W + x) * 4]);
            // Source row y becomes a column counted from the right, and source column x becomes
            // the row. The top-left pixel (0, 0) lands at (95, 0) and the bottom-left (0, 31) at
            // (64, 0), so the turned copy takes up 32x48 texels in the sheet.
            int rx = 64 + (h - 1 - y), ry = x;  // clockwise turn
            std::copy(s, s + 4, &px[(size_t(ry) * W + rx) * 4]);
        }
    return Texture::fromPixels(W, H, std::move(px), "sheet");
}

Ref<Scene> atlasScene() {
    Ref<Scene> s = sceneOn({60, 60, 60, 255});
    Ref<Texture> sheet = atlasSheet();
    auto plain = SpriteFrame::make(sheet, {0, 0, 48, 32}, false, {}, {48, 32}, "plain.png");
    // The rectangle gives the size of the upright picture, 48x32, although the turned copy fills
    // 32 columns and 48 rows of the sheet. Only the corner, (64, 0), is in sheet terms.
    auto turned = SpriteFrame::make(sheet, {64, 0, 48, 32}, true, {}, {48, 32}, "turned.png");
    // Trimmed from a 64x48 original, its centre 6 right and 4 down of the original's.
    auto trimmed = SpriteFrame::make(sheet, {0, 0, 48, 32}, false, {6, -4}, {64, 48}, "trim.png");
    Vec2 at[] = {{50, 96}, {128, 96}, {206, 96}};
    Ref<SpriteFrame> frames[] = {plain, turned, trimmed};
    for (int i = 0; i < 3; ++i) {
        Ref<Sprite> sp = Sprite::createWithFrame(frames[i]);
        sp->setPosition(at[i]);
        s->add(sp, 2);
        // The frame's whole original rectangle, faintly, to show where trimming put it.
        Ref<Sprite> box = sprite(solid(int(frames[i]->originalSize().width),
                                       int(frames[i]->originalSize().height), kWhite),
                                 at[i]);
        // For the trimmed frame the offset {6, -4} leaves uneven margins inside the 64x48 box: 8 +
        // 6 = 14 on the left, 2 on the right, 12 above and 4 below. For the other two frames the
        // box and the picture coincide.
        box->setOpacity(60);
        // The box is added after its frame, so it needs the lower z to stay underneath.
        s->add(box, 1);
    }
    return s;
}

// Labels draw with the asset pack's fonts, as in the app.
Ref<Scene> labelScene() {
    Files::shared().addSearchPath(STORYBOOK_ASSET_DIR);
    Ref<Scene> s = sceneOn(kWhite);
    Ref<Label> a = Label::create("Hello 你好", "DejaVu Sans", 32);
    a->setColor({0, 0, 0});
    a->setPosition(128, 140);
    s->add(a);
    // The two lines differ in width, so left alignment gives a different picture from centring.
    Ref<Label> b = Label::create("two\nlines", "DejaVu Sans", 20);
    b->setAlignment(Label::Align::Left);
    b->setColor({200, 0, 0});
    b->setPosition(60, 60);
    s->add(b);
    Ref<Label> c = Label::create("[ 5s ]", "ArialRoundedMTBold", 24);  // falls back
    c->setColor({0, 0, 160});
    c->setPosition(190, 60);
    s->add(c);
    return s;
}

struct ReferenceCase {
    // Serves both as the key of the reference picture and as the test's name suffix, so it must be
    // unique and hold only letters, digits and underscores, which is what GoogleTest accepts.
    const char* name;
    // A function rather than a finished scene, because the table is filled before any test runs.
    // The scene is built inside the test body, once the fixture is set up.
    Ref<Scene> (*build)();
};

const ReferenceCase kReferenceCases[] = {
    {"sprite", spriteScene}, {"rotated_scaled", rotatedScaledScene}, {"opacity", opacityScene},
    {"z_ties", zOrderScene}, {"atlas_frames", atlasScene},           {"label", labelScene},
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReferenceFrames : public GlTest, public ::testing::WithParamInterface<ReferenceCase> {};

}  // namespace

TEST_P(ReferenceFrames, MatchTheReviewedPicture) {
    Frame f = draw(GetParam().build());
    EXPECT_TRUE(matchesReference(GetParam().name, f));
}

INSTANTIATE_TEST_SUITE_P(Scenes, ReferenceFrames, ::testing::ValuesIn(kReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- pixels checked by hand

TEST_F(GlTest, PixelsLandWhereTheSceneSaysAndBlendPremultiplied) {
    // No background sprite, so everything left uncovered stays black and the blended values can be
    // worked out by hand.
    Ref<Scene> s = Scene::create();
    s->add(sprite(solid(20, 10, kRed), {50, 40}));  // covers x 40..60, y 35..45
    Ref<Sprite> half = sprite(solid(20, 20, kWhite), {150, 100});
    // White at alpha 128 over black gives 255 * 128 / 255 = 128 in each colour channel.
    // Multiplying by alpha twice would give about 64, so the grey probes below catch a doubled
    // premultiply, here for opacity and in the next sprite for alpha in the picture.
    half->setOpacity(128);
    s->add(half);
    s->add(sprite(solid(20, 20, {255, 255, 255, 128}), {200, 100}));  // alpha in the picture
    Ref<Sprite> tint = sprite(solid(20, 20, kWhite), {100, 150});
    tint->setColor({0, 255, 0});
    s->add(tint);
    Frame f = draw(s);
    // Fatal, since the probe coordinates mean nothing in a frame of another size.
    ASSERT_EQ(f.w, kW);
    ASSERT_EQ(f.h, kH);
    // The black probes around the red sprite sit two pixels outside each edge, for example x 62
    // against the edge at 60. A sprite that is shifted, too large or mirrored top to bottom fails
    // at least one probe.
    struct Probe {
        int x, y;
        Color4 want;
    } probes[] = {
        {50, 40, kRed},
        {41, 36, kRed},
        {58, 44, kRed},  // inside, near the corners
        {62, 40, kBlack},
        {50, 47, kBlack},
        {38, 40, kBlack},
        {50, 33, kBlack},
        {150, 100, {128, 128, 128, 255}},
        {200, 100, {128, 128, 128, 255}},
        {100, 150, kGreen},
        {0, 0, kBlack},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(f.at(p.x, p.y), p.want))
            << "at " << p.x << "," << p.y << ": " << str(f.at(p.x, p.y)) << " not " << str(p.want);
}

TEST_F(GlTest, RotatedAtlasFrameLooksLikeTheUnrotatedOne) {
    // The offsets step by 4 from -14 and -22, so they skip 0 and stay at least 2 pixels away from
    // both the seams between quadrants and the frame's edges, where filtering could make the two
    // pictures differ.
    Frame f = draw(atlasScene());
    // The plain frame at x 50 and the turned one at x 128 must show the same picture.
    for (int dy = -14; dy <= 14; dy += 4)
        for (int dx = -22; dx <= 22; dx += 4)
            ASSERT_TRUE(near(f.at(50 + dx, 96 + dy), f.at(128 + dx, 96 + dy)))
                << "offset " << dx << "," << dy;
    // Comparing the two frames would also pass if both were wrong in the same way, so two corners
    // are checked against fixed colours.
    EXPECT_TRUE(near(f.at(128 - 15, 96 + 10), kRed));  // top-left stays top-left
    EXPECT_TRUE(near(f.at(128 + 15, 96 - 10), kYellow));
}

TEST_F(GlTest, ShowAllLetterboxesAndExactFitStretches) {
    // The window is twice as wide as it is high, a different shape from the design canvas; with
    // equal shapes both policies would give the same picture.
    ASSERT_TRUE(context_->resize({320, 160}));
    struct Case {
        const char* name;
        ResolutionPolicy policy;
        Color4 left, right;  // at (4, 80) and (315, 80)
    } cases[] = {
        {"letterbox", ResolutionPolicy::ShowAll, kBlack, kBlack},
        {"stretch", ResolutionPolicy::ExactFit, kBlue, kYellow},
    };
    for (const Case& c : cases) {
        // The policy is set before the scene is built and drawn, so each case is laid out under
        // its own policy.
        Director::shared().setDesignResolution({kW, kH}, c.policy);
        Ref<Scene> s = Scene::create();
        s->add(sprite(quadrants(kW, kH), {kW / 2, kH / 2}));
        Frame f = draw(s);
        ASSERT_EQ(f.w, 320);
        // Row 70 lies below the middle of the 160-pixel window. When stretched, the far left
        // therefore shows the bottom-left quadrant, blue, and the far right the bottom-right one,
        // yellow; when letterboxed, both points fall in the bars.
        EXPECT_TRUE(near(f.at(4, 70), c.left)) << c.name << " " << str(f.at(4, 70));
        EXPECT_TRUE(near(f.at(315, 70), c.right)) << c.name << " " << str(f.at(315, 70));
        // Left of and below the window's centre at (160, 80), so this is blue under either policy.
        // It keeps an entirely black frame from passing the letterbox case.
        EXPECT_TRUE(near(f.at(140, 40), kBlue)) << c.name;  // the canvas itself is there
        EXPECT_TRUE(matchesReference(c.name, f)) << c.name;
    }
}

// ---- batching

namespace {
struct BatchCase {
    const char* name;
    int drawCalls;
    // A plain function pointer, so the lambdas in the table cannot capture anything; all they need
    // comes in as arguments.
    void (*draw)(Renderer& r, const Texture* a, const Texture* b);
    int narrowDrawCalls = 0;  // when only 16-bit indices exist, if different
};

// Lays out 14x10 quads, 16 to a row, on a 16x12 pitch. With large n the rows run far beyond the
// frame, which does not matter because the cases count draw calls and not pixels.
void quads(Renderer& r, const Texture* t, int n, BlendMode blend = {}) {
    for (int i = 0; i < n; ++i) {
        Vertex v[4];
        rectQuad({float(i % 16) * 16, float(i / 16) * 12, 14, 10}, v);
        r.quad(t, v, blend);
    }
}

const BatchCase kBatchCases[] = {
    {"one texture, 200 quads", 1,
     [](Renderer& r, const Texture* a, const Texture*) { quads(r, a, 200); }},
    {"two textures in runs", 2,
     [](Renderer& r, const Texture* a, const Texture* b) { quads(r, a, 50), quads(r, b, 50); }},
    {"two textures alternating", 20,
     [](Renderer& r, const Texture* a, const Texture* b) {
         // Each change of texture ends a batch: ten rounds of two textures make 20 draw calls.
         // Sorting by texture would need fewer but could change what covers what.
         for (int i = 0; i < 10; ++i) quads(r, a, 1), quads(r, b, 1);
     }},
    {"blend change splits", 2,
     [](Renderer& r, const Texture* a, const Texture*) {
         quads(r, a, 5), quads(r, a, 5, BlendMode::additive());
     }},
    {"clip change splits", 3,
     [](Renderer& r, const Texture* a, const Texture*) {
         // Before, inside and after the clip make three batches, although texture and blend mode
         // stay the same throughout.
         quads(r, a, 5);
         r.pushClip({0, 0, 100, 100});
         quads(r, a, 5);
         r.popClip();
         quads(r, a, 5);
     }},
    {"quads and meshes of one texture", 1,
     [](Renderer& r, const Texture* a, const Texture*) {
         // The mesh sits between two runs of quads, so a single draw call means that both kinds
         // share one batch.
         quads(r, a, 3);
         Vertex v[3] = {{{0, 0}, {0, 0}, {255, 255, 255, 255}},
                        {{50, 0}, {1, 0}, {255, 255, 255, 255}},
                        {{0, 50}, {0, 1}, {255, 255, 255, 255}}};
         const uint16_t idx[3] = {0, 1, 2};
         r.mesh(a, v, 3, idx, 3, {});
         quads(r, a, 3);
     }},
    {"more vertices than 16-bit indices reach", 1,
     [](Renderer& r, const Texture* a, const Texture*) { quads(r, a, 16384 + 10); }, 2},
};

void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

class Batching : public GlTest, public ::testing::WithParamInterface<BatchCase> {};
}  // namespace

TEST_P(Batching, DrawCallsPerFrame) {
    // The renderer is handed plain pointers, so these references must stay alive until end() has
    // finished drawing.
    Ref<Texture> a = solid(4, 4, kRed), b = solid(4, 4, kGreen);
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    // Drives the renderer directly instead of through a scene, so that nothing but the case's own
    // calls adds to the count.
    ASSERT_TRUE(r.begin(frameTarget()));
    GetParam().draw(r, a.get(), b.get());
    r.end();
    const BatchCase& c = GetParam();
    // The one case with a narrow count draws 16394 quads, or 65576 vertices, 40 more than the
    // 65536 that 16-bit indices can address; it then needs a second draw call. A narrow count of 0
    // means the ordinary count holds either way.
    bool narrow = !r.wideIndices() && c.narrowDrawCalls;
    EXPECT_EQ(r.lastFrame().drawCalls, narrow ? c.narrowDrawCalls : c.drawCalls);
}

// GoogleTest accepts only letters, digits and underscores in these names, so "one texture, 200
// quads" becomes "one_texture__200_quads". Case names must still differ after the replacement. The
// cast is needed because isalnum is undefined for negative char values.
INSTANTIATE_TEST_SUITE_P(Cases, Batching, ::testing::ValuesIn(kBatchCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_F(GlTest, SpritesFromOneAtlasGoOutInOneDrawCall) {
    Ref<Texture> sheet = atlasSheet();
    // A bare scene, because a background would add a quad and a second texture, and with it
    // another draw call.
    Ref<Scene> s = Scene::create();
    for (int i = 0; i < 300; ++i) {
        // Even sprites use the turned copy and odd ones the upright copy, so the single draw call
        // has to hold both kinds of frame.
        auto f = SpriteFrame::make(sheet, i % 2 ? Rect{0, 0, 48, 32} : Rect{64, 0, 48, 32},
                                   i % 2 == 0, {}, {48, 32}, "");
        Ref<Sprite> sp = Sprite::createWithFrame(f);
        sp->setPosition(float(i % 20) * 12, float(i / 20) * 12);
        sp->setRotation(float(i));
        // Every third sprite goes to the lower z, so the drawing order differs from the order of
        // arrival.
        s->add(sp, i % 3 == 0 ? 0 : 1);
    }
    draw(s);
    EXPECT_EQ(screen_->renderer().lastFrame().quads, 300);
    EXPECT_EQ(screen_->renderer().lastFrame().drawCalls, 1);
}

// ---- clips and meshes

TEST_F(GlTest, NestedClipsIntersect) {
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    RenderTarget t = frameTarget();
    ASSERT_TRUE(r.begin(t));
    Vertex v[4];
    rectQuad({0, 0, kW, kH}, v);
    // The first clip covers 20..120 on both axes and the second 60..160, so only 60..120 may be
    // painted. The probe at (30, 30) lies in the first clip alone and (140, 140) in the second
    // alone; both must stay black.
    r.pushClip({20, 20, 100, 100});
    r.pushClip({60, 60, 100, 100});
    r.quad(nullptr, v, {});
    r.popClip();
    r.popClip();
    r.popClip();  // one too many: logged, harmless
    // Drawn outside both clips: it appears only if the pops, including the extra one, have left no
    // clip in force.
    rectQuad({200, 10, 20, 20}, v);
    r.quad(nullptr, v, {});
    r.end();
    Frame f;
    ASSERT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
    struct Probe {
        int x, y;
        Color4 want;
    } probes[] = {{70, 70, kWhite},  {118, 118, kWhite}, {30, 30, kBlack}, {140, 140, kBlack},
                  {30, 110, kBlack}, {110, 30, kBlack},  {210, 20, kWhite}};
    for (const Probe& p : probes)
        EXPECT_TRUE(near(f.at(p.x, p.y), p.want))
            << p.x << "," << p.y << " " << str(f.at(p.x, p.y));
}

TEST_F(GlTest, MeshesMapTheirTextureCoordinatesAndBadOnesAreIgnored) {
    Ref<Texture> tex = quadrants(32, 32);
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    RenderTarget t = frameTarget();
    ASSERT_TRUE(r.begin(t));
    // A 3x3 grid over (0,0)-(100,100), its middle vertex pulled right.
    Vertex v[9];
    // The middle vertex moves from x 50 to x 60 but keeps texture coordinate (0.5, 0.5), so the
    // seams between the quadrants bend with it.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            v[j * 3 + i] = {{i * 50.f + (i == 1 && j == 1 ? 10 : 0), j * 50.f},
                            {i / 2.f, 1 - j / 2.f},
                            {255, 255, 255, 255}};
    std::vector<uint16_t> idx;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // a and b are the cell's lower corners, c and d the ones above them. The first cell
            // yields the triangles 0, 1, 3 and 3, 1, 4; the four cells make 24 indices.
            uint16_t a = uint16_t(j * 3 + i), b = uint16_t(a + 1), c = uint16_t(a + 3),
                     d = uint16_t(a + 4);
            idx.insert(idx.end(), {a, b, c, c, b, d});
        }
    r.mesh(tex.get(), v, 9, idx.data(), int(idx.size()), {});
    // The nine vertices are numbered 0 to 8, so 9 is the first invalid index.
    const uint16_t bad[3] = {0, 1, 9};
    r.mesh(tex.get(), v, 9, bad, 3, {});         // index past the vertices
    r.mesh(tex.get(), v, 9, idx.data(), 4, {});  // not whole triangles
    r.end();
    // Only the sound mesh counts; the two rejected ones must leave no trace in the statistics
    // either.
    EXPECT_EQ(r.lastFrame().meshes, 1);
    Frame f;
    ASSERT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
    EXPECT_TRUE(near(f.at(20, 80), kRed));
    // The right-hand probes use x 85 to stay clear of the seam, which bulges to x 60 at the
    // middle.
    EXPECT_TRUE(near(f.at(85, 80), kGreen));
    EXPECT_TRUE(near(f.at(20, 20), kBlue));
    EXPECT_TRUE(near(f.at(85, 20), kYellow));
    EXPECT_TRUE(near(f.at(120, 50), kBlack));
}

TEST_F(GlTest, GridsLandAsTheMeshOfTheirTrianglesWhateverTheirSize) {
    // A grid over (0,0)-(120,120) with its inner corners pulled about, drawn
    // by the renderer (its triangles kept on the GPU) and as the plain mesh
    // of the same triangles: the same pixels; then a grid of another size,
    // then the first again.
    Ref<Texture> tex = quadrants(32, 32);
    // Returns (columns + 1) * (rows + 1) corners, row by row from the bottom. Only inner corners
    // at odd steps move: in the 4x3 grid, corner (1, 1) goes from (30, 40) to (37, 45), while the
    // outline stays square. Alpha 200 makes a triangle drawn twice show up as a different colour.
    auto corners = [](int columns, int rows) {
        std::vector<Vertex> v;
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= columns; ++i) {
                bool inner = i > 0 && j > 0 && i < columns && j < rows;
                v.push_back({{120.f * i / columns + (inner ? 7.f * (i % 2) : 0),
                              120.f * j / rows + (inner ? 5.f * (j % 2) : 0)},
                             {float(i) / columns, 1 - float(j) / rows},
                             {255, 255, 255, 200}});
            }
        return v;
    };
    // Renders one complete frame and reads it back. The checks are EXPECT because GoogleTest's
    // fatal ASSERT works only in functions returning void, and this lambda returns a Frame.
    auto drawn = [&](int columns, int rows, bool asMesh) {
        std::vector<Vertex> v = corners(columns, rows);
        Renderer& r = screen_->renderer();
        EXPECT_TRUE(context_->makeCurrent());
        EXPECT_TRUE(r.begin(frameTarget()));
        if (asMesh) {
            std::vector<uint16_t> triangles;
            // Asks the drawer for the grid's own triangles: cutting the cells along the other
            // diagonal would change pixels around the moved corners.
            Drawer::gridTriangles(columns, rows, triangles);
            r.mesh(tex.get(), v.data(), int(v.size()), triangles.data(), int(triangles.size()), {});
        } else {
            r.grid(tex.get(), v.data(), columns, rows, {});
        }
        r.end();
        EXPECT_EQ(r.lastFrame().meshes, 1);
        EXPECT_EQ(r.lastFrame().drawCalls, 1);
        Frame f;
        EXPECT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
        return f;
    };
    // The sizes differ in the length of a row, 5 corners against 3, so triangles kept for one are
    // wrong for the other. Returning to 4x3 shows that the switch works in both directions.
    for (auto [columns, rows] : {std::pair{4, 3}, {2, 5}, {4, 3}}) {
        SCOPED_TRACE(columns * 10 + rows);
        Frame grid = drawn(columns, rows, false), mesh = drawn(columns, rows, true);
        EXPECT_EQ(grid.rgba, mesh.rgba);
        // Two empty frames would also compare equal, so one point inside the grid must have been
        // painted.
        EXPECT_FALSE(near(grid.at(30, 90), kBlack));
    }
}

TEST_F(GlTest, QuadsBeforeAndAfterAMeshInOneBatchAllLand) {
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    RenderTarget t = frameTarget();
    // Two frames: the first batch is quads alone, the second mixes in a mesh.
    for (bool withMesh : {false, true}) {
        SCOPED_TRACE(withMesh ? "with a mesh" : "quads alone");
        ASSERT_TRUE(r.begin(t));
        Vertex v[4];
        for (int i = 0; i < 3; ++i) {
            rectQuad({10.f + i * 30, 10, 20, 20}, v);
            r.quad(nullptr, v, {});
        }
        if (withMesh) {
            Vertex m[3] = {{{10, 100}, {0, 0}, {255, 255, 255, 255}},
                           {{60, 100}, {1, 0}, {255, 255, 255, 255}},
                           {{10, 150}, {0, 1}, {255, 255, 255, 255}}};
            const uint16_t idx[3] = {0, 1, 2};
            r.mesh(nullptr, m, 3, idx, 3, {});
        }
        // Three quads and a triangle make 15 vertices, so in the second frame these quads no
        // longer start at a multiple of four. Indices worked out from the quad's number alone
        // would join the wrong corners.
        for (int i = 0; i < 3; ++i) {
            rectQuad({10.f + i * 30, 50, 20, 20}, v);
            r.quad(nullptr, v, {});
        }
        r.end();
        EXPECT_EQ(r.lastFrame().drawCalls, 1);
        Frame f;
        ASSERT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
        for (int i = 0; i < 3; ++i)
            for (int y : {20, 60}) {
                int x = 20 + i * 30;
                EXPECT_TRUE(near(f.at(x, y), kWhite)) << x << "," << y << " " << str(f.at(x, y));
                // 13 pixels right of a quad's centre lies in the 10-pixel gap before the next one,
                // as at x 33 between 30 and 40. A triangle joined to the wrong vertices would
                // probably spill into it.
                EXPECT_TRUE(near(f.at(x + 13, y), kBlack)) << x + 13 << "," << y;
            }
        EXPECT_TRUE(near(f.at(20, 110), withMesh ? kWhite : kBlack));
    }
}

// ---- textures and contexts

TEST_F(GlTest, MeshesPremultiplyTheirColoursAndLandPastSixteenBitIndices) {
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    ASSERT_TRUE(r.begin(frameTarget()));
    // The arrays are gone when the lambda returns, well before end(), so this relies on mesh()
    // keeping no pointers to them.
    auto triangle = [&r](float x, float y, Color4 c) {
        Vertex m[3] = {{{x, y}, {0, 0}, c}, {{x + 40, y}, {1, 0}, c}, {{x, y + 40}, {0, 1}, c}};
        const uint16_t idx[3] = {0, 1, 2};
        r.mesh(nullptr, m, 3, idx, 3, {});
    };
    triangle(200, 10, {255, 255, 255, 128});  // half white over black: grey
    // Off the frame, enough quads that the next mesh's vertices lie past 65536.
    Vertex v[4];
    rectQuad({-100, -100, 10, 10}, v);
    // With the first triangle's 3 vertices this makes 3 + 65576 = 65579, so the second triangle
    // starts beyond the reach of 16-bit indices. If its indices wrapped round, it would be drawn
    // from other vertices and miss its place.
    for (int i = 0; i < 16384 + 10; ++i) r.quad(nullptr, v, {});
    triangle(200, 100, {255, 255, 255, 255});
    r.end();
    EXPECT_EQ(r.lastFrame().meshes, 2);
    Frame f;
    ASSERT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
    EXPECT_TRUE(near(f.at(205, 15), {128, 128, 128, 255})) << str(f.at(205, 15));
    EXPECT_TRUE(near(f.at(205, 105), kWhite)) << str(f.at(205, 105));
    // Just outside the second triangle, which covers x 200..240 and y 100..140.
    EXPECT_TRUE(near(f.at(245, 145), kBlack));
}

TEST_F(GlTest, ChangedPixelsAreUploadedAgain) {
    Ref<Texture> tex = solid(16, 16, kRed);
    Ref<Scene> s = Scene::create();
    s->add(sprite(tex, {100, 100}));
    Frame f = draw(s);
    EXPECT_TRUE(near(f.at(100, 100), kRed));
    EXPECT_EQ(screen_->renderer().lastFrame().uploads, 1);
    // Renders the running scene again with nothing changed, so the texture already on the GPU has
    // to serve.
    f = capture();
    EXPECT_EQ(screen_->renderer().lastFrame().uploads, 0);  // resident

    std::vector<uint8_t> blue(16 * 16 * 4);
    // Pixels are RGBA bytes; the vector starts at zero, so setting the third and fourth byte of
    // each pixel gives opaque blue.
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
    ASSERT_TRUE(tex->setPixels(blue));
    f = capture();
    EXPECT_TRUE(near(f.at(100, 100), kBlue));
    EXPECT_EQ(screen_->renderer().lastFrame().uploads, 1);
}

TEST_F(GlTest, ARecreatedContextReloadsShadersAndTextures) {
    Ref<Scene> s = Scene::create();
    Ref<Texture> tex = quadrants(40, 40);
    s->add(sprite(tex, {100, 100}));
    Frame before = draw(s);
    uint32_t firstGeneration = screen_->renderer().generation();
    ASSERT_TRUE(near(before.at(90, 110), kRed));

    // The old context is destroyed as the new one takes over.
    Ref<HeadlessContext> fresh = HeadlessContext::create({kW, kH});
    ASSERT_TRUE(fresh);
    context_ = fresh;
    screen_->replaceContext(fresh);
    // The same scene runs on, and the test has not touched its texture, so the picture has to be
    // uploaded again from the pixels the texture still holds.
    Frame after = capture();
    EXPECT_NE(screen_->renderer().generation(), firstGeneration);
    EXPECT_EQ(tex->gpuGeneration, screen_->renderer().generation());
    EXPECT_EQ(screen_->renderer().lastFrame().uploads, 1);
    // Exact equality, as the same scene must come out identical whichever context draws it.
    EXPECT_EQ(before.rgba, after.rgba);
}

TEST_F(GlTest, UnusedTexturesLeaveTheGpuAndComeBackWhenDrawn) {
    Ref<Scene> s = Scene::create();
    // Held by the test beyond the first scene, so it shows that eviction frees the GPU copy while
    // the Texture object lives on. The red texture has no owner outside that scene.
    Ref<Texture> keep = solid(8, 8, kGreen);
    s->add(sprite(solid(8, 8, kRed), {50, 50}));
    s->add(sprite(keep, {150, 50}));
    draw(s);
    EXPECT_EQ(screen_->renderer().residentTextures(), 2u);
    screen_->renderer().setEvictAfterFrames(5);
    s->removeAllChildren();  // the red picture is gone for good
    Ref<Scene> empty = Scene::create();
    Director::shared().reset();
    Director::shared().runWithScene(empty);
    // Far more frames than the limit of 5, so the check does not depend on the exact frame in
    // which eviction happens.
    for (int i = 0; i < 60; ++i) capture();
    EXPECT_EQ(screen_->renderer().residentTextures(), 0u);
    Ref<Scene> again = Scene::create();
    again->add(sprite(keep, {150, 50}));
    Frame f = draw(again);
    EXPECT_TRUE(near(f.at(150, 50), kGreen));
    EXPECT_EQ(screen_->renderer().lastFrame().uploads, 1);
}

TEST_F(GlTest, TheHostsCurrentContextIsUsedAsItIs) {
    // The host context takes over whatever context is current on the calling thread, so one must
    // be made current first.
    ASSERT_TRUE(context_->makeCurrent());
    Ref<HostContext> host = HostContext::create({kW, kH});
    ASSERT_TRUE(host);
    EXPECT_EQ(host->framebuffer(), context_->framebuffer());
    EXPECT_STREQ(host->driver(), "host");
    {
        // The inner scope destroys this screen while the context it borrowed is still alive.
        Screen hostScreen(host);
        Ref<Scene> s = Scene::create();
        s->add(sprite(solid(20, 20, kRed), {30, 30}));
        Director::shared().runWithScene(s);
        Frame f;
        ASSERT_TRUE(hostScreen.captureFrame(&f.w, &f.h, &f.rgba));
        EXPECT_TRUE(near(f.at(30, 30), kRed));
    }
    // A thread with no current context gets none.
    Ref<HostContext> none;
    // A current GL context belongs to one thread, so a new thread starts without one. join()
    // finishes before the result is read, which also keeps the two threads from touching it at
    // once.
    std::thread([&] { none = HostContext::create({kW, kH}); }).join();
    EXPECT_FALSE(none);
}

TEST_F(GlTest, ScreenshotIsAPngOfTheFrame) {
    Director::shared().runWithScene(spriteScene());
    // The process id keeps test processes running at the same time from writing to the same file.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("storybook-shot-test-" + std::to_string(getpid()) + ".png"))
                           .string();
    ASSERT_TRUE(screen_->screenshot(path));
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(image::decodeFile(path, &w, &h, &px, false));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    Frame f{w, h, px};
    // The 64x48 picture is centred at (80, 96), so a quarter of its size left and up is the middle
    // of the top-left quadrant. An image saved upside down would not show red here.
    EXPECT_TRUE(near(f.at(80 - 16, 96 + 12), kRed));
    std::filesystem::remove(path);
}
