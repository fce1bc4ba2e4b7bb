// A new screen's pictures sent to the GPU before its first frame: the frame
// draws them as if it had uploaded them itself, room made for a picture the
// frame does not draw leaves the GPU at its end, and a picture that failed to
// decode is refused by drawing as it always was. A screen that holds while
// entering shows the last picture of the screen before until the new one's
// pictures are all in, and never a part of the new one; a sprite with a new
// picture after that is left out until its picture is in, but never from a
// screenshot. Decoding in steps (a page without threads), each frame sends up
// the rows a piece of decoding made, and the screen shows once all are in.
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/assets/DecodeSteps.h"
#include "engine/assets/Image.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/scene/ScenePictures.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/render/RenderFixture.h"

using namespace rt;

namespace {

namespace fs = std::filesystem;

class PictureUpload : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        dir_ = fs::temp_directory_path() / ("storybook-upload-test-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        Files::shared().setSearchPaths({dir_.string()});
        Files::shared().resetMisses();
        TextureCache::shared().clear();
        logId_ = logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        logging::removeListener(logId_);
        Director::shared().reset();  // the scenes let go of their pictures
        TextureCache::shared().clear();
        Files::shared().setSearchPaths({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
        GlTest::TearDown();
    }
    // A picture file of the quadrants, or one whose pixels are damaged.
    void put(const std::string& name, int w, int h, bool damaged = false) {
        std::vector<uint8_t> png;
        ASSERT_TRUE(image::encodePng(w, h, quadrantPixels(w, h), &png));
        if (damaged) std::fill(png.begin() + long(png.size() / 2), png.end(), 0xff);
        std::string error;
        ASSERT_TRUE(writeFileAtomic((dir_ / name).string(), png.data(), png.size(), &error))
            << error;
    }
    // A screen of one green picture, shown: the last screen a held entry keeps up.
    void showGreenScreen() {
        Ref<Scene> old = Scene::create();
        Ref<Sprite> green = Sprite::createWithTexture(solid(kW, kH, kGreen));
        green->setPosition({kW / 2, kH / 2});
        old->add(green);
        Director::shared().runWithScene(old);
        Director::shared().step(1 / 60.f);
        EXPECT_TRUE(near(frame().at(128, 96), kGreen));
    }
    Ref<Sprite> at(const std::string& file, Vec2 where) {
        Ref<Sprite> s = Sprite::create(file);
        EXPECT_TRUE(s) << file;
        if (s) s->setPosition(where);
        return s;
    }
    int logged(const std::string& part) const {
        int n = 0;
        for (const auto& l : logs_) n += l.find(part) != std::string::npos;
        return n;
    }
    Renderer& renderer() { return screen_->renderer(); }
    Frame frame() {
        Frame f;
        EXPECT_TRUE(screen_->drawFrame());
        EXPECT_TRUE(screen_->readFrame(&f.w, &f.h, &f.rgba));
        return f;
    }

    fs::path dir_;
    int logId_ = 0;
    std::vector<std::string> logs_;
};

TEST_F(PictureUpload, TheFirstFrameDrawsThePicturesSentBeforeIt) {
    put("left.png", 64, 48);
    put("right.png", 40, 40);
    put("hidden.png", 30, 30);
    Ref<Scene> scene = Scene::create();
    scene->add(at("left.png", {60, 96}));
    scene->add(at("right.png", {190, 96}));
    Ref<Sprite> hidden = at("hidden.png", {128, 160});
    hidden->setVisible(false);
    scene->add(hidden);

    Frame f = draw(scene);
    // Quadrants: top-left red, top-right green, bottom-left blue, bottom-right yellow.
    EXPECT_TRUE(near(f.at(45, 106), kRed)) << str(f.at(45, 106));
    EXPECT_TRUE(near(f.at(75, 86), kYellow)) << str(f.at(75, 86));
    EXPECT_TRUE(near(f.at(200, 106), kGreen)) << str(f.at(200, 106));
    EXPECT_TRUE(near(f.at(180, 86), kBlue)) << str(f.at(180, 86));
    EXPECT_EQ(renderer().lastFrame().uploads, 2);
    EXPECT_EQ(renderer().residentTextures(), 2u);  // the hidden one is decoded, not sent
    EXPECT_TRUE(hidden->texture()->pixelsLoaded());

    hidden->setVisible(true);
    f = capture();
    EXPECT_TRUE(near(f.at(120, 168), kRed)) << str(f.at(120, 168));
    EXPECT_EQ(renderer().lastFrame().uploads, 1);
    EXPECT_EQ(renderer().residentTextures(), 3u);
}

TEST_F(PictureUpload, RoomForAPictureTheFrameDoesNotDrawLeavesTheGpuAtItsEnd) {
    put("spare.png", 32, 32);
    Ref<Texture> spare = Texture::fromFile("spare.png");
    ASSERT_TRUE(spare);
    ASSERT_TRUE(context_->makeCurrent());
    draw(Scene::create());
    renderer().reserve(*spare);
    EXPECT_EQ(renderer().residentTextures(), 1u);
    ASSERT_FALSE(spare->pixels().empty());
    renderer().upload(*spare);
    capture();  // a frame without it
    EXPECT_EQ(renderer().residentTextures(), 0u);

    // Drawn later, it goes up again and shows.
    Ref<Scene> scene = Scene::create();
    Ref<Sprite> s = Sprite::createWithTexture(spare);
    s->setPosition({128, 96});
    scene->add(s);
    Frame f = draw(scene);
    EXPECT_TRUE(near(f.at(120, 104), kRed)) << str(f.at(120, 104));
    EXPECT_EQ(renderer().lastFrame().uploads, 1);
    EXPECT_EQ(renderer().residentTextures(), 1u);
}

TEST_F(PictureUpload, ADamagedPictureLosesItsRoomAndDrawingRefusesItAsBefore) {
    put("good.png", 32, 32);
    put("bad.png", 64, 64, /*damaged=*/true);
    Ref<Scene> scene = Scene::create();
    scene->add(at("bad.png", {60, 96}));
    scene->add(at("good.png", {190, 96}));
    Frame f = draw(scene);
    EXPECT_TRUE(near(f.at(182, 104), kRed)) << str(f.at(182, 104));
    EXPECT_TRUE(near(f.at(60, 96), kBlack)) << str(f.at(60, 96));
    EXPECT_EQ(renderer().residentTextures(), 1u);
    EXPECT_EQ(logged("texture: cannot decode \"bad.png\""), 1);
    EXPECT_EQ(logged("renderer: cannot upload texture 'bad.png'"), 1);
    EXPECT_EQ(Files::shared().missCount(), 1);
    capture();
    EXPECT_EQ(logged("renderer: cannot upload texture 'bad.png'"), 1);  // once
}

TEST_F(PictureUpload, AHoldingScreenShowsTheLastPictureUntilTheNewOneIsWhole) {
    // Four quadrant pictures side by side, and one hidden.
    const char* files[] = {"a.png", "b.png", "c.png", "d.png", "hidden.png"};
    for (const char* f : files) put(f, 64, 96);
    // threads, what a frame may spend: one picture a frame decoded here, or
    // workers with one piece of work a frame, or with a few milliseconds.
    struct Case {
        int threads;
        double seconds;
    };
    for (Case c : {Case{1, 0}, Case{4, 0}, Case{4, 0.003}}) {
        SCOPED_TRACE(c.threads);
        SCOPED_TRACE(c.seconds);
        TextureCache::shared().clear();
        setPictureDecodeThreads(c.threads);
        screen_->setHoldWhileEntering(true, c.seconds);
        Director& d = Director::shared();
        d.reset();
        showGreenScreen();

        Ref<Scene> next = Scene::create();
        for (int i = 0; i < 4; ++i) next->add(at(files[i], {32.f + 64 * i, 96}));
        Ref<Sprite> hidden = at("hidden.png", {128, 96});
        hidden->setVisible(false);
        next->add(hidden);
        d.replaceScene(next);
        next.reset();
        int held = 0, uploads = 0, heldBefore = screen_->heldFrames();
        for (int f = 0; f < 2000; ++f) {
            d.step(1 / 60.f);
            Frame shown = frame();
            uploads += renderer().lastFrame().uploads;
            if (near(shown.at(128, 96), kGreen)) {
                // The whole frame is the old one's.
                for (int x = 8; x < kW; x += 64) ASSERT_TRUE(near(shown.at(x, 40), kGreen)) << x;
                ++held;
                usleep(500);
                continue;
            }
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE(i);
                EXPECT_TRUE(near(shown.at(16 + 64 * i, 140), kRed)) << str(shown.at(16 + 64 * i, 140));
                EXPECT_TRUE(near(shown.at(48 + 64 * i, 50), kYellow));
            }
            break;
        }
        EXPECT_EQ(held, screen_->heldFrames() - heldBefore);
        if (c.seconds == 0) {
            if (c.threads == 1)
                EXPECT_EQ(held, 4);  // one decode a frame, the fifth with the frame that shows
            else
                EXPECT_GE(held, 1);
        }
        // Each shown picture went up once, the hidden one waits for its first draw.
        EXPECT_EQ(uploads, 4);
        EXPECT_TRUE(hidden->texture()->pixelsLoaded());
        frame();
        EXPECT_EQ(renderer().residentTextures(), 4u);  // the old screen's and the held one are gone
        hidden.reset();
    }
    setPictureDecodeThreads(0);
    screen_->setHoldWhileEntering(false);
}

TEST_F(PictureUpload, ALatePictureIsLeftOutUntilDecodedButNotFromAScreenshot) {
    put("late.png", 64, 48);
    put("later.png", 64, 48);
    screen_->setHoldWhileEntering(true, 0);
    setPictureDecodeThreads(4);
    Director& d = Director::shared();
    Ref<Scene> scene = Scene::create();
    Ref<Sprite> green = Sprite::createWithTexture(solid(kW, kH, kGreen));
    green->setPosition({kW / 2, kH / 2});
    scene->add(green);
    d.runWithScene(scene);
    d.step(1 / 60.f);
    EXPECT_TRUE(near(frame().at(60, 96), kGreen));

    scene->add(at("late.png", {60, 96}));
    d.step(1 / 60.f);
    EXPECT_TRUE(near(frame().at(45, 106), kGreen)) << "left out while it decodes";
    EXPECT_EQ(screen_->lateDecodes(), 1);
    bool shown = false;
    for (int f = 0; f < 2000 && !shown; ++f) {
        d.step(1 / 60.f);
        Frame now = frame();
        shown = near(now.at(45, 106), kRed);
        if (!shown) {
            EXPECT_TRUE(near(now.at(45, 106), kGreen));
            usleep(500);
        } else {
            EXPECT_TRUE(near(now.at(75, 86), kYellow));  // whole
        }
    }
    EXPECT_TRUE(shown);

    scene->add(at("later.png", {190, 96}));
    Frame shot = capture();
    EXPECT_TRUE(near(shot.at(175, 106), kRed)) << str(shot.at(175, 106));
    EXPECT_EQ(screen_->lateDecodes(), 1);  // taken at once, not left out
    setPictureDecodeThreads(0);
    screen_->setHoldWhileEntering(false);
}

TEST_F(PictureUpload, InStepsEachFrameSendsUpRowsAndTheScreenShowsOnlyWhenWhole) {
    // Stripes of 16 rows in four colours, in several pieces of decoding.
    const int w = 700, h = 128;
    const Color4 colours[] = {kRed, kGreen, kBlue, kYellow};
    ASSERT_GT(size_t(w) * h * 4, 2 * image::StepDecode::kPieceBytes);
    std::vector<uint8_t> rgba(size_t(w) * h * 4), png;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color4 c = colours[(y / 16) % 4];
            uint8_t* p = &rgba[(size_t(y) * w + size_t(x)) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
        }
    ASSERT_TRUE(image::encodePng(w, h, rgba, &png));
    std::string error;
    ASSERT_TRUE(writeFileAtomic((dir_ / "stripes.png").string(), png.data(), png.size(), &error));
    put("small.png", 24, 24);
    put("bad.png", 16, 16, /*damaged=*/true);
    setPictureDecodeThreads(1);
    setPictureDecodeInSteps(true);
    screen_->setHoldWhileEntering(true, 0);  // one piece of work a frame
    Director& d = Director::shared();
    auto newScreen = [&](const Frame& f, const char* what) {
        SCOPED_TRACE(what);
        for (int k = 0; k < h / 16; ++k)
            EXPECT_TRUE(near(f.at(128, 160 - 16 * k - 8), colours[k % 4]))
                << k << " " << str(f.at(128, 160 - 16 * k - 8));
        EXPECT_TRUE(near(f.at(12, 20), kRed)) << str(f.at(12, 20));
        EXPECT_TRUE(near(f.at(28, 8), kYellow)) << str(f.at(28, 8));
        EXPECT_TRUE(near(f.at(240, 176), kBlack)) << "refused, as drawing refuses it";
    };
    // Played through, and with a screenshot taken half way in.
    for (bool shot : {false, true}) {
        SCOPED_TRACE(shot);
        TextureCache::shared().clear();
        logs_.clear();
        d.reset();
        showGreenScreen();

        Ref<Scene> next = Scene::create();
        next->add(at("stripes.png", {128, 96}));
        next->add(at("small.png", {20, 14}));
        next->add(at("bad.png", {240, 176}));
        d.replaceScene(next);
        next.reset();
        int held = 0, uploads = 0;
        for (int f = 0; f < 200; ++f) {
            d.step(1 / 60.f);
            Frame shown = frame();
            uploads += renderer().lastFrame().uploads;
            if (!near(shown.at(240, 176), kGreen)) {
                newScreen(shown, "shown");
                break;
            }
            for (int y = 8; y < kH; y += 16) ASSERT_TRUE(near(shown.at(128, y), kGreen)) << y;
            ++held;
            if (shot && held == 3) {
                newScreen(capture(), "screenshot");
                uploads += renderer().lastFrame().uploads;
            }
        }
        if (shot)
            EXPECT_EQ(held, 3);
        else
            EXPECT_GE(held, 5);  // the stripes' file and pieces, the small one, the bad one
        EXPECT_EQ(uploads, 2);
        EXPECT_EQ(logged("texture: cannot decode \"bad.png\""), 1);
        EXPECT_EQ(logged("renderer: cannot upload texture 'bad.png'"), 1);
    }
    setPictureDecodeInSteps(false);
    setPictureDecodeThreads(0);
    screen_->setHoldWhileEntering(false);
}

}  // namespace
