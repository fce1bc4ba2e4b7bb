#pragma once
// Drawing tests: a headless GL context and a screen for each test, small
// generated pictures, and comparison of frames against reference PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Files.h"
#include "engine/assets/Texture.h"
#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/render/egl/HeadlessContext.h"
#include "engine/scene/Scene.h"

namespace rt {

using namespace eng;

// A frame read back: RGBA8 rows top-down; at() takes y up, as design space does.
struct Frame {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    Color4 at(int x, int yUp) const {
        const uint8_t* p = &rgba[(size_t(h - 1 - yUp) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

inline bool near(Color4 a, Color4 b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
           std::abs(a.a - b.a) <= tol;
}

inline std::string str(Color4 c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// A picture of one colour (straight alpha given, stored premultiplied).
inline Ref<Texture> solid(int w, int h, Color4 c) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(c.r * c.a / 255), px[i + 1] = uint8_t(c.g * c.a / 255);
        px[i + 2] = uint8_t(c.b * c.a / 255), px[i + 3] = c.a;
    }
    return Texture::fromPixels(w, h, std::move(px), "solid");
}

constexpr Color4 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kYellow{255, 255, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

// Four quadrants (top-left red, top-right green, bottom-left blue, bottom-right
// yellow) so that any flip or turn shows.
inline std::vector<uint8_t> quadrantPixels(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool top = y < h / 2, left = x < w / 2;
            Color4 c = top ? (left ? kRed : kGreen) : (left ? kBlue : kYellow);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    return px;
}
inline Ref<Texture> quadrants(int w, int h) {
    return Texture::fromPixels(w, h, quadrantPixels(w, h), "quadrants");
}

class GlTest : public ::testing::Test {
  public:
    static constexpr int kW = 256, kH = 192;

  protected:
    void SetUp() override {
        Director::shared().reset();
        Director::shared().setDesignResolution({kW, kH}, ResolutionPolicy::ShowAll);
        context_ = HeadlessContext::create({kW, kH});
        ASSERT_TRUE(context_) << "no headless EGL context (Mesa's surfaceless platform)";
        screen_ = std::make_unique<Screen>(context_);
    }
    void TearDown() override {
        Director::shared().reset();
        screen_.reset();
        context_.reset();
        Director::shared().setDesignResolution({1024, 768}, ResolutionPolicy::ShowAll);
        Director::shared().setFrameSize({1024, 768});
    }

    // Runs the scene and reads the frame it draws.
    Frame draw(Ref<Scene> scene) {
        Director::shared().reset();
        Director::shared().runWithScene(std::move(scene));
        return capture();
    }
    Frame capture() {
        Frame f;
        EXPECT_TRUE(screen_->captureFrame(&f.w, &f.h, &f.rgba));
        return f;
    }
    // The whole frame of the context as the renderer's target.
    RenderTarget frameTarget() {
        RenderTarget t;
        t.framebuffer = context_->framebuffer();
        t.pixels = {kW, kH};
        t.viewport = t.world = {0, 0, kW, kH};
        return t;
    }

    Ref<HeadlessContext> context_;
    std::unique_ptr<Screen> screen_;
};

// Compares a frame with tests/engine/render/reference/NAME.png: a pixel matches
// when every channel is within `tolerance`; at most `allowed` (fraction) may not.
// With STORYBOOK_UPDATE_REFERENCES=1 the reference is written instead.
inline ::testing::AssertionResult matchesReference(const std::string& name, const Frame& f,
                                                   int tolerance = 24, double allowed = 0.005) {
    namespace fs = std::filesystem;
    std::string ref =
        std::string(STORYBOOK_SOURCE_DIR) + "/tests/engine/render/reference/" + name + ".png";
    std::vector<uint8_t> png;
    if (!image::encodePng(f.w, f.h, f.rgba, &png))
        return ::testing::AssertionFailure() << "cannot encode " << name;
    auto write = [&](const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::string error;
        return writeFileAtomic(path, png.data(), png.size(), &error);
    };
    if (const char* u = std::getenv("STORYBOOK_UPDATE_REFERENCES"); u && *u == '1') {
        write(ref);
        return ::testing::AssertionSuccess() << "wrote " << ref;
    }
    int w = 0, h = 0;
    std::vector<uint8_t> want;
    std::string actual = (fs::current_path() / "render-actual" / (name + ".png")).string();
    if (!image::decodeFile(ref, &w, &h, &want, false)) {
        write(actual);
        return ::testing::AssertionFailure()
               << "no reference " << ref << " (actual: " << actual << ")";
    }
    if (w != f.w || h != f.h) {
        write(actual);
        return ::testing::AssertionFailure()
               << name << ": " << f.w << "x" << f.h << " against a reference of " << w << "x" << h;
    }
    size_t bad = 0;
    for (size_t i = 0; i < want.size(); i += 4) {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(want[i + c]) - int(f.rgba[i + c])) > tolerance) {
                ++bad;
                break;
            }
    }
    double fraction = double(bad) / double(size_t(w) * size_t(h));
    if (fraction > allowed) {
        write(actual);
        return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ ("
                                             << fraction * 100 << "%); actual: " << actual;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace rt
