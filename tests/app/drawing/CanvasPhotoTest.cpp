// The photo through a real (headless) GL context: the saved PNG holds the
// background and the stickers above the brush board, and nothing else.
#include <cstdlib>

#include "CanvasFixture.h"
#include "HeadlessScreen.h"
#include "engine/assets/Image.h"

using eng::Vec2;

namespace {

// RGBA8 rows top-down, looked at with y up as the design space is.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    bool load(const std::string& path) { return eng::image::decodeFile(path, &w, &h, &rgba, true); }
    const uint8_t* at(int x, int yUp) const {
        return &rgba[(size_t(h - 1 - yUp) * size_t(w) + size_t(x)) * 4];
    }
};

int difference(const uint8_t* a, const uint8_t* b) {
    int most = 0;
    for (int c = 0; c < 4; ++c) most = std::max(most, std::abs(int(a[c]) - int(b[c])));
    return most;
}

}  // namespace

class CanvasPhotoTest : public CanvasTest {
  protected:
    void SetUp() override {
        CanvasTest::SetUp();
        ASSERT_TRUE(screen_.open()) << "no headless EGL context (Mesa's surfaceless platform)";
    }
    void TearDown() override {
        screen_.close();
        CanvasTest::TearDown();
    }

    Picture frame() {
        Picture f;
        EXPECT_TRUE(screen_->captureFrame(&f.w, &f.h, &f.rgba));
        return f;
    }
    void takePhoto() { tap(tabItem(4).x, tabItem(4).y); }
    std::string photoPath() const { return writable() + "/myPicture.png"; }

    HeadlessScreen screen_;
};

TEST_F(CanvasPhotoTest, PhotoIsThePictureAboveTheBoardMovedDownBy118) {
    open({1, 14});
    ASSERT_TRUE(place(1, {300, 500}));
    ASSERT_TRUE(place(14, {640, 170}));  // low: its drawing reaches below the photo's bottom edge
    openTab();
    Picture screen = frame();
    // The same screen with the board out of the way, for the photo's bottom rows.
    eng::Node* board = node({OVCanvasScene::kTagBrushBoard});
    ASSERT_NE(board, nullptr);
    board->setVisible(false);
    const Picture unboarded = frame();
    board->setVisible(true);
    Picture bg;
    ASSERT_TRUE(bg.load(std::string(STORYBOOK_ASSET_DIR) + "/bg3.jpg"));

    clearTrace();
    takePhoto();
    EXPECT_EQ(effects(), std::vector<std::string>{"c-camera.mp3"});
    auto calls = java.callsOf("sendMSG_UpdateMediaImages");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{photoPath()});
    ASSERT_EQ(events("file").size(), 1u);

    Picture photo;
    ASSERT_TRUE(photo.load(photoPath()));
    ASSERT_EQ(photo.w, 1024);
    ASSERT_EQ(photo.h, 651);

    // Where the screen shows only background and stickers, the photo is the screen
    // 118 lower: the stickers included.
    int compared = 0, onStickers = 0;
    for (int y = 130; y < 768; y += 7) {
        for (int x = 3; x < 820; x += 11) {    // left of the open tab
            if (x < 100 && y > 680) continue;  // the home button
            const uint8_t* shot = photo.at(x, y - 118);
            ASSERT_LE(difference(shot, screen.at(x, y)), 4) << x << "," << y;
            onStickers += difference(shot, bg.at(x, y)) > 24;
            ++compared;
        }
    }
    EXPECT_GT(compared, 5000);
    EXPECT_GT(onStickers, 100);  // the stickers really are in it
    const uint8_t* sticker = photo.at(300, 500 - 118);
    EXPECT_GT(difference(sticker, bg.at(300, 500)), 24);

    // No home button or tab: there the photo is plain background.
    struct Probe {
        int x, y;
    } plain[] = {{45, 723}, {30, 700}, {950, 600}, {1000, 450}, {900, 700}};
    for (const Probe& p : plain) {
        EXPECT_LE(difference(photo.at(p.x, p.y - 118), bg.at(p.x, p.y)), 4) << p.x << "," << p.y;
        EXPECT_GT(difference(screen.at(p.x, p.y), bg.at(p.x, p.y)), 24)
            << "the screen shows something else at " << p.x << "," << p.y;
    }
    // The photo's bottom row is screen row 118, under the board's top edge: brush 14's
    // sticker reaches down into it (somewhere across its width: where depends on the
    // drawing), as the screen shows it without the board.
    auto inkedAround = [&](int x) {  // sticker from row 114 to 122: an outline's edge is no test
        for (int y = 114; y <= 122; ++y)
            if (difference(unboarded.at(x, y), bg.at(x, y)) <= 24) return false;
        return true;
    };
    int inked = -1;
    for (int x = 560; x <= 720 && inked < 0; ++x)
        if (inkedAround(x)) inked = x;
    ASSERT_GE(inked, 0) << "brush 14's sticker does not reach screen row 118";
    EXPECT_GT(difference(photo.at(inked, 0), bg.at(inked, 118)), 24);
    EXPECT_LE(difference(photo.at(inked, 0), unboarded.at(inked, 118)), 4);
}

TEST_F(CanvasPhotoTest, PreviewShowsThePhotoThenShrinksAwayAndTheNextPhotoReplacesIt) {
    open({1});
    ASSERT_TRUE(place(1, {512, 400}));
    openTab();
    takePhoto();
    auto* preview = dynamic_cast<eng::Sprite*>(node({300}));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->zOrder(), 300);
    EXPECT_EQ(preview->position(), (Vec2{512, 384}));
    EXPECT_FLOAT_EQ(preview->scale(), 0.9f);
    EXPECT_EQ(preview->contentSize(), (eng::Size{1024, 651}));
    // It shows the file: the sticker's photo pixels.
    Picture photo;
    ASSERT_TRUE(photo.load(photoPath()));
    const auto& shown = preview->texture()->pixels();
    ASSERT_EQ(shown.size(), photo.rgba.size());
    EXPECT_EQ(shown, photo.rgba);

    wait(0.9);
    EXPECT_FLOAT_EQ(preview->scale(), 0.9f);
    EXPECT_EQ(preview->opacity(), 255);
    wait(0.9);
    EXPECT_FLOAT_EQ(preview->scale(), 0.0f);
    EXPECT_EQ(preview->opacity(), 0);
    EXPECT_EQ(node({300}), preview);  // faded, still there

    // A second photo while a fresh preview covers the picture: the preview is not in it.
    takePhoto();
    wait(0.3);
    auto* second = dynamic_cast<eng::Sprite*>(node({300}));
    ASSERT_TRUE(second);
    EXPECT_NE(second->texture(), nullptr);
    int previews = 0;
    for (auto& c : canvas()->children()) previews += c->tag() == 300;
    EXPECT_EQ(previews, 1);
    EXPECT_FLOAT_EQ(second->scale(), 0.9f);

    takePhoto();
    Picture again;
    ASSERT_TRUE(again.load(photoPath()));
    ASSERT_EQ(again.rgba.size(), photo.rgba.size());
    int differing = 0;
    for (size_t i = 0; i < again.rgba.size(); ++i)
        differing += std::abs(int(again.rgba[i]) - int(photo.rgba[i])) > 4;
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(java.callsOf("sendMSG_UpdateMediaImages").size(), 3u);
}
