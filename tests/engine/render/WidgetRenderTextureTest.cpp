// Render textures without GL: what gets drawn is taken where the nodes stand at
// draw() time, and without graphics everything says no and nothing breaks.
#include <gtest/gtest.h>

#include "engine/assets/Files.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {
// Collects the quads the picture is made of, answers with blank pixels.
struct FakeGraphics : Graphics, Drawer {
    std::vector<Vec2> centres;
    int pictures = 0;
    bool renderOffscreen(int w, int h, Color4F, const std::function<void(Drawer&)>& content,
                         std::vector<uint8_t>* out) override {
        ++pictures;
        content(*this);
        out->assign(size_t(w) * h * 4, 0);
        return true;
    }
    bool captureFrame(int*, int*, std::vector<uint8_t>*) override { return false; }
    void quad(const Texture*, const Vertex c[4], BlendMode) override {
        centres.push_back((c[0].pos + c[3].pos) * 0.5f);
    }
    void mesh(const Texture*, const Vertex*, int, const uint16_t*, int, BlendMode) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

Ref<Sprite> dot(Vec2 at) {
    Ref<Sprite> s =
        Sprite::createWithTexture(Texture::fromPixels(2, 2, std::vector<uint8_t>(16, 255), "dot"));
    s->setPosition(at);
    return s;
}
}  // namespace

TEST(RenderTextures, NodesAreTakenWhereTheyStandWhenDrawn) {
    FakeGraphics g;
    Graphics::setCurrent(&g);
    Ref<Node> parent = Node::create();
    parent->setPosition(100, 0);
    Ref<Sprite> s = dot({10, 200});
    parent->add(s);
    Ref<RenderTexture> rt = RenderTexture::create(1024, 651);
    ASSERT_TRUE(rt->begin());
    s->setPosition(10, 200 - 118);
    rt->draw(s.get());
    s->setPosition(10, 200);
    parent->removeAllChildren();  // gone before end(): its picture is still kept
    EXPECT_TRUE(rt->end());
    Graphics::setCurrent(nullptr);
    ASSERT_EQ(g.centres.size(), 1u);
    EXPECT_FLOAT_EQ(g.centres[0].x, 110);  // the parent's transform applies
    EXPECT_FLOAT_EQ(g.centres[0].y, 82);
    ASSERT_TRUE(rt->texture());
    EXPECT_EQ(rt->texture()->width(), 1024);
}

TEST(RenderTextures, WithoutGraphicsEverythingSaysNo) {
    Graphics::setCurrent(nullptr);
    int misuse = 0;
    Ref<RenderTexture> rt = RenderTexture::create(64, 64);
    ASSERT_TRUE(rt);
    EXPECT_FALSE(rt->begin());
    rt->draw(dot({1, 1}).get());  // outside begin/end: logged
    EXPECT_FALSE(rt->end());
    EXPECT_FALSE(rt->texture());
    EXPECT_FALSE(rt->saveToFile("myPicture.png"));
    EXPECT_FALSE(Files::shared().exists(Files::shared().writableDir() + "myPicture.png"));
    for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {100000, 10}}) {
        misuse += !RenderTexture::create(w, h);
    }
    EXPECT_EQ(misuse, 3);
}
