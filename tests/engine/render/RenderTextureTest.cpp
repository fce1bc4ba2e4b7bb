// Offscreen pictures through the registered graphics: drawn where the nodes
// stand, usable by a sprite, saved as PNG and read back.
#include <unistd.h>

#include "engine/assets/Files.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

using namespace rt;

namespace {
Ref<Sprite> square(Color4 c, int side, Vec2 at) {
    Ref<Sprite> s = Sprite::createWithTexture(solid(side, side, c));
    s->setPosition(at);
    return s;
}

// Rows are stored top-down but y is given upwards: in a picture 32 high, y 28 is row 3.
Color4 texel(const Texture& t, int x, int yUp) {
    const uint8_t* p = &t.pixels()[(size_t(t.height() - 1 - yUp) * t.width() + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST_F(GlTest, RenderTextureDrawsNodesWhereTheyStandAndRoundTripsThroughPng) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("storybook-rt-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // saveToFile below gets a bare file name, which lands in this directory.
    Files::shared().setWritableDir(dir.string());

    Ref<RenderTexture> rt = RenderTexture::create(64, 32);
    ASSERT_TRUE(rt);
    Ref<Node> layer = Node::create();
    // At y 40 the square stands above the 32 high picture, so it would be missing unless it is
    // moved first.
    Ref<Sprite> red = square(kRed, 16, {16, 40});
    Ref<Sprite> glass = square({0, 0, 255, 128}, 16, {48, 16});
    layer->add(red);
    layer->add(glass);

    ASSERT_TRUE(rt->begin());
    // As the canvas does it: move down, draw, put back.
    red->setPosition(16, 16);
    rt->draw(red.get());
    // Moving the node back before end() must not change the picture, since draw() has already
    // taken its place.
    red->setPosition(16, 40);
    rt->draw(glass.get());
    ASSERT_TRUE(rt->end());

    const Texture& t = *rt->texture();
    EXPECT_TRUE(near(texel(t, 16, 16), kRed));
    EXPECT_TRUE(near(texel(t, 48, 16), {0, 0, 128, 128}));  // premultiplied
    EXPECT_TRUE(near(texel(t, 32, 28), {0, 0, 0, 0}));      // cleared transparent

    ASSERT_TRUE(rt->saveToFile("photo.png"));
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(image::decodeFile((dir / "photo.png").string(), &w, &h, &back, true));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 32);
    // The file is decoded into the premultiplied form the texture holds; going through straight
    // alpha and back may round by 1.
    for (size_t i = 0; i < back.size(); ++i)
        ASSERT_NEAR(int(back[i]), int(t.pixels()[i]), 1) << "byte " << i;

    // A sprite shows the picture the right way up, and a new end() updates it.
    Ref<Scene> s = Scene::create();
    Ref<Sprite> shown = Sprite::createWithTexture(rt->texture());
    shown->setPosition(128, 96);  // covers 96..160 x 80..112
    s->add(shown);
    Frame f = draw(s);
    // The sprite's bottom-left corner is at (96, 80), so the picture's point (16, 16) shows at
    // (112, 96).
    EXPECT_TRUE(near(f.at(96 + 16, 80 + 16), kRed));
    EXPECT_TRUE(near(f.at(96 + 48, 80 + 16), {0, 0, 128, 255}));
    EXPECT_TRUE(near(f.at(96 + 16, 80 + 28), kBlack));

    ASSERT_TRUE(rt->begin());
    // The square covers the whole picture and is cut off above and below. Its Ref ends with this
    // statement, so end() has to manage without the node.
    rt->draw(square(kGreen, 64, {32, 16}).get());
    ASSERT_TRUE(rt->end());
    f = capture();
    // This spot was transparent before. The sprite is unchanged, so the new picture reached it
    // through the same texture.
    EXPECT_TRUE(near(f.at(96 + 16, 80 + 28), kGreen));
    fs::remove_all(dir);
}

TEST_F(GlTest, OffscreenPictureInTheMiddleOfAFrameLeavesTheFrameAlone) {
    // A node that takes a photo while the frame is being drawn.
    struct Photographer : Node {
        Ref<RenderTexture> rt = RenderTexture::create(8, 8);
        // Runs while the screen's frame is half drawn. The red square comes before it and the blue
        // one after, so the offscreen pass must hand back the frame's target and keep what was
        // already queued.
        void draw(Drawer& d, const Affine& w, uint8_t o, Color3 c) override {
            rt->begin();
            Ref<Sprite> s = Sprite::createWithTexture(solid(8, 8, kGreen));
            s->setPosition(4, 4);
            rt->draw(s.get());
            rt->end();
            Node::draw(d, w, o, c);
        }
    };
    Ref<Scene> s = Scene::create();
    s->add(square(kRed, 20, {30, 30}));
    // The Ref outlives the frame so that the photo can be checked afterwards.
    auto p = make<Photographer>();
    s->add(p);
    s->add(square(kBlue, 20, {60, 30}));
    Frame f = draw(s);
    EXPECT_TRUE(near(f.at(30, 30), kRed));
    EXPECT_TRUE(near(f.at(60, 30), kBlue));
    EXPECT_TRUE(near(f.at(100, 100), kBlack));
    ASSERT_TRUE(p->rt->texture());
    EXPECT_TRUE(near(texel(*p->rt->texture(), 4, 4), kGreen));
}
