// The renderer bends a curled page on the GPU; the CPU's bend (the drawer's
// default way, a mesh) is the reference it is held to.
#include <cmath>

#include "engine/base/Log.h"
#include "engine/effects/PageCurl.h"
#include "tests/engine/render/RenderFixture.h"

using namespace rt;

namespace {

// Red across, green up: a point of the page drawn from the wrong place of the
// picture, or with the wrong grey, shows in its colour.
Ref<Texture> gradient(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 255 / (w - 1)), p[1] = uint8_t(255 - y * 255 / (h - 1));
            p[2] = 160, p[3] = 255;
        }
    return Texture::fromPixels(w, h, std::move(px), "gradient");
}

size_t differing(const Frame& a, const Frame& b, int tolerance) {
    size_t n = 0;
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++n;
                break;
            }
    return n;
}

void rectQuad(const Rect& r, Vertex v[4], Color4 c) {
    v[0] = {{r.minX(), r.minY()}, {0, 1}, c};
    v[1] = {{r.maxX(), r.minY()}, {1, 1}, c};
    v[2] = {{r.minX(), r.maxY()}, {0, 0}, c};
    v[3] = {{r.maxX(), r.maxY()}, {1, 0}, c};
}

class CurlGpuTest : public GlTest {
  protected:
    enum class Way { Cpu, Gpu };

    // A frame of quads on either side of the curl: one batch before it, one after.
    Frame drawCurl(Way way, PageCurl& curl, const Texture* page, const Affine& world) {
        Renderer& r = screen_->renderer();
        Frame f;
        if (!r.begin(frameTarget())) return f;
        Vertex v[4];
        rectQuad({0, 0, float(kW), float(kH)}, v, {40, 40, 90, 255});
        r.quad(nullptr, v, {});
        rectQuad({4, 150, 30, 30}, v, kRed);
        r.quad(nullptr, v, {});
        if (way == Way::Cpu)
            r.Drawer::curledPage(page, curl, world, {});
        else
            r.curledPage(page, curl, world, {});
        rectQuad({220, 4, 30, 30}, v, {255, 255, 255, 128});  // half over what lies there
        r.quad(nullptr, v, {});
        r.end();
        screen_->readFrame(&f.w, &f.h, &f.rgba);
        return f;
    }
};

}  // namespace

TEST_F(CurlGpuTest, TheGpuBendsThePageAsTheCpuDoes) {
    ASSERT_TRUE(context_->makeCurrent());
    Ref<Texture> page = gradient(256, 192);
    Affine turned = Affine::translation(128, 96) * Affine::rotation(0.3f) *
                    Affine::scaling(0.6f, 0.6f) * Affine::translation(-128, -96);
    struct Case {
        const char* name;
        Size page;
        int columns, rows;
        float t;
        Affine world;
    } cases[] = {
        {"flat", {256, 192}, 32, 24, 0, {}},
        {"begun", {256, 192}, 32, 24, 0.15f, {}},
        {"half", {256, 192}, 32, 24, 0.5f, {}},
        {"mostly over", {256, 192}, 32, 24, 0.85f, {}},
        {"a coarse grid, moved and scaled", {256, 192}, 8, 6, 0.5f,
         Affine::translation(40, 20) * Affine::scaling(0.5f, 0.75f)},
        {"a smaller page, turned", {200, 150}, 20, 15, 0.4f, turned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageCurl curl(c.page, c.columns, c.rows);
        curl.shapeAt(c.t);
        Frame gpu = drawCurl(Way::Gpu, curl, page.get(), c.world);
        const RenderStats& stats = screen_->renderer().lastFrame();
        EXPECT_EQ(stats.drawCalls, 3);  // the quads before, the page, the quads after
        EXPECT_EQ(stats.meshes, 1);
        Frame cpu = drawCurl(Way::Cpu, curl, page.get(), c.world);
        ASSERT_EQ(gpu.rgba.size(), cpu.rgba.size());
        // Only where an edge of the paper falls on a neighbouring pixel.
        EXPECT_LE(differing(gpu, cpu, 6), size_t(kW * kH / 200));
        EXPECT_LE(differing(gpu, cpu, 40), size_t(kW * kH / 400));
        // The quad after the page draws with its own colour and blend.
        EXPECT_TRUE(near(gpu.at(235, 19), cpu.at(235, 19), 2)) << str(gpu.at(235, 19));
        EXPECT_GT(gpu.at(235, 19).b, 100);  // the white square is there
    }
}

TEST_F(CurlGpuTest, ALostContextBendsAgainFromAFreshGrid) {
    ASSERT_TRUE(context_->makeCurrent());
    Ref<Texture> page = gradient(256, 192);
    PageCurl curl({256, 192});
    curl.shapeAt(0.45f);
    Frame before = drawCurl(Way::Gpu, curl, page.get(), {});

    Ref<HeadlessContext> fresh = HeadlessContext::create({kW, kH});
    ASSERT_TRUE(fresh);
    context_ = fresh;
    screen_->replaceContext(fresh);
    ASSERT_TRUE(context_->makeCurrent());
    Frame after = drawCurl(Way::Gpu, curl, page.get(), {});
    EXPECT_EQ(screen_->renderer().lastFrame().meshes, 1);
    EXPECT_EQ(differing(before, after, 0), 0u);
}

TEST_F(CurlGpuTest, APageWhoseOrderReachesPastItsPointsIsNotDrawn) {
    // A page that claims a triangle of points it does not have.
    struct Broken : CurledPage {
        CurlShape shape;
        std::vector<uint16_t> order{0, 1, 2, 0, 2, 99};
        std::vector<Vertex> grid;
        const CurlShape& curlShape() const override { return shape; }
        std::span<const uint16_t> drawOrder() const override { return order; }
        std::span<const Vertex> bentGrid(const Affine&) override { return grid; }
    } broken;
    broken.shape.page = {256, 192};
    broken.shape.columns = 2;
    broken.shape.rows = 2;
    std::vector<std::string> lines;
    int listener = logging::addListener([&lines](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(context_->makeCurrent());
    Renderer& r = screen_->renderer();
    ASSERT_TRUE(r.begin(frameTarget()));
    r.curledPage(nullptr, broken, {}, {});
    r.end();
    logging::removeListener(listener);
    EXPECT_EQ(r.lastFrame().meshes, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("curled page ignored"), std::string::npos) << lines[0];
}
