// The sticker canvas driven by touches: picking, pulling, dropping and deleting
// stickers, the strip's scrolling and snapping, the background tab, the
// first-visit introduction and the way home.
#include <cmath>
#include <mutex>
#include <thread>

#include "CanvasFixture.h"
#include "engine/assets/Files.h"
#include "engine/assets/Image.h"

using eng::Vec2;

TEST_F(CanvasTest, BuildsTheCanvasFromTheStore) {
    open({2, 5});
    EXPECT_EQ(analytics(), std::vector<std::string>{"OVCanvasScene:1"});
    ASSERT_TRUE(canvas()->touchEnabled());
    EXPECT_EQ(music(), std::vector<std::string>{"c-bgmusic3.mp3"});
    EXPECT_TRUE(events("music")[0].fields["loop"].asBool());

    struct Expect {
        int tag, z;
        Vec2 at;
        const char* picture;
    } layout[] = {
        {0, 0, {512, 384}, "bg3.jpg"},     {1, 1, {512, 63}, "brushBoard.png"},
        {202, 202, {45, 723}, "home.png"}, {203, 203, {995, 340}, nullptr},
        {205, 2, {0, 0}, nullptr},
    };
    for (const Expect& e : layout) {
        eng::Node* n = node({e.tag});
        ASSERT_TRUE(n) << e.tag;
        EXPECT_EQ(n->zOrder(), e.z) << e.tag;
        EXPECT_EQ(n->position(), e.at) << e.tag;
        if (e.picture) {
            auto* s = dynamic_cast<eng::Sprite*>(n);
            ASSERT_TRUE(s) << e.tag;
            EXPECT_EQ(s->file().empty() ? s->frameName() : s->file(), e.picture) << e.tag;
        }
    }
    EXPECT_EQ(strip()->contentSize(), (eng::Size{2732, 126}));
    EXPECT_EQ(tab()->contentSize(), (eng::Size{250, 424}));
    EXPECT_EQ(tab()->children().size(), 5u);

    // Unlocked brushes show their icon under their id, locked ones a shadow under id + 19.
    for (int id = 1; id <= 19; ++id) {
        bool unlocked = id == 2 || id == 5;
        auto* s = dynamic_cast<eng::Sprite*>(strip()->childByTag(unlocked ? id : id + 19));
        ASSERT_TRUE(s) << id;
        EXPECT_EQ(s->frameName(), (unlocked ? "brushS" : "shadow") + std::to_string(id) + ".png");
        EXPECT_EQ(s->position(), slot(id));
    }
    EXPECT_EQ(canvas()->brushList().size(), 19u);
}

TEST_F(CanvasTest, TapOnABrushShowsTheEnlargedIconUntilReleased) {
    open({1});
    down(slot(1).x, slot(1).y);
    wait(0.5);
    ASSERT_EQ(canvas()->stickers().size(), 1u);
    eng::Sprite* icon = canvas()->stickers()[0].get();
    EXPECT_EQ(icon->frameName(), "brushS1.png");
    EXPECT_EQ(icon->parent(), canvas());
    EXPECT_EQ(icon->zOrder(), 3);
    EXPECT_FLOAT_EQ(icon->scale(), 1.3f);
    EXPECT_EQ(effects(), std::vector<std::string>{"c-dianji.mp3"});

    up(slot(1).x, slot(1).y);
    EXPECT_TRUE(canvas()->stickers().empty());
    EXPECT_EQ(effects().back(), "c-delete.mp3");
    EXPECT_EQ(canvas()->held(), nullptr);
}

TEST_F(CanvasTest, SidewaysDragFromABrushScrollsWithTheIconGluedThenSnaps) {
    open({2});
    Vec2 s = slot(2);
    down(s.x, s.y);
    frames(1);
    move(s.x - 100, s.y + 1);
    frames(1);
    EXPECT_FLOAT_EQ(stripX(), -100);
    ASSERT_TRUE(canvas()->held());
    EXPECT_EQ(canvas()->held()->position(), (Vec2{s.x - 100, s.y}));
    move(s.x - 200, s.y + 40);  // still below the board's top: still a scroll
    frames(1);
    EXPECT_FLOAT_EQ(stripX(), -200);
    EXPECT_EQ(canvas()->held()->position(), (Vec2{s.x - 200, s.y}));

    up(s.x - 200, s.y + 40);
    EXPECT_TRUE(canvas()->stickers().empty());
    EXPECT_EQ(countOf("c-delete.mp3"), 0);
    wait(0.5);
    EXPECT_FLOAT_EQ(stripX(), -1001);  // dx < -100: on to the next page

    // A short drag back goes back a page.
    down(500, 59);
    frames(1);
    move(550, 59);
    frames(1);
    up(550, 59);
    wait(0.5);
    EXPECT_FLOAT_EQ(stripX(), 0);
}

TEST_F(CanvasTest, StripSnapsToItsPages) {
    open({});
    struct Case {
        float x, left, right;
    } cases[] = {
        {50, 0, 0},
        {0, 0, 0},
        {-0.5f, 0, 0},
        {-1, -1001, 0},
        {-1001, -1001, 0},
        {-1002, -1716, -1001},
        {-1716, -1716, -1001},
        {-1717, -1716, -1716},
        {-2000, -1716, -1716},
    };
    for (const Case& c : cases) {
        for (bool left : {true, false}) {
            strip()->setPosition(c.x, 0);
            left ? canvas()->scrollLeft() : canvas()->scrollRight();
            frames(15);
            float mid = stripX();
            wait(0.25);
            float target = left ? c.left : c.right;
            EXPECT_FLOAT_EQ(stripX(), target) << c.x << (left ? " left" : " right");
            // Eased out: most of the way is done in the first half.
            if (std::fabs(target - c.x) > 100) {
                EXPECT_GT(std::fabs(mid - c.x), 0.6f * std::fabs(target - c.x)) << c.x;
            }
        }
    }
}

TEST_F(CanvasTest, StripLagsBehindTheFingerBeyondItsEnds) {
    open({});
    down(500, 59);
    frames(1);
    move(600, 59);
    EXPECT_FLOAT_EQ(stripX(), 50);
    move(400, 59);
    EXPECT_FLOAT_EQ(stripX(), -100);
    up(400, 59);
    wait(0.5);
    EXPECT_FLOAT_EQ(stripX(), 0);  // dx = -100 exactly is not a page swipe

    strip()->setPosition(-1716, 0);
    down(500, 59);
    frames(1);
    move(400, 59);
    EXPECT_FLOAT_EQ(stripX(), -1766);
    up(400, 59);
    wait(0.5);
    EXPECT_FLOAT_EQ(stripX(), -1716);
}

TEST_F(CanvasTest, DragThatTurnsUpwardBecomesASticker) {
    open({1});
    down(slot(1).x, slot(1).y);
    frames(1);
    move(slot(1).x + 67, 62);  // sideways: the strip follows
    frames(1);
    EXPECT_FLOAT_EQ(stripX(), 33.5f);  // past the first page it lags at half the finger's pace
    EXPECT_EQ(canvas()->held()->position(), (Vec2{slot(1).x + 33.5f, slot(1).y}));
    move(160, 200);  // above the board: the icon becomes the sticker
    ASSERT_TRUE(canvas()->held());
    EXPECT_EQ(canvas()->held()->frameName(), "brush1.png");
    EXPECT_EQ(canvas()->held()->position(), (Vec2{160, 200}));
    frames(1);
    move(300, 400);
    frames(1);
    up(300, 400);
    ASSERT_EQ(canvas()->stickers().size(), 1u);
    eng::Sprite* sticker = canvas()->stickers()[0].get();
    EXPECT_EQ(sticker->position(), (Vec2{300, 400}));
    EXPECT_EQ(sticker->zOrder(), 3);
    wait(0.5);
    EXPECT_FLOAT_EQ(stripX(), 0);  // back on its page
    EXPECT_EQ(countOf("c-delete.mp3"), 0);

    // Straight up: the icon follows the finger and turns into the sticker above the board.
    down(slot(1).x, slot(1).y);
    frames(1);
    move(slot(1).x + 7, 100);
    EXPECT_EQ(canvas()->held()->frameName(), "brushS1.png");
    EXPECT_EQ(canvas()->held()->position(), (Vec2{slot(1).x + 7, 100}));
    EXPECT_FLOAT_EQ(stripX(), 0);
    move(slot(1).x + 7, 170);
    EXPECT_EQ(canvas()->held()->frameName(), "brush1.png");
    up(slot(1).x + 7, 170);
    EXPECT_EQ(canvas()->stickers().size(), 2u);
}

TEST_F(CanvasTest, ReleaseAtTheBoardsTopDeletesAndJustAboveKeeps) {
    open({3});
    struct Case {
        float y;
        bool kept;
    } cases[] = {{161, false}, {162, true}, {40, false}};
    for (const Case& c : cases) {
        clearTrace();
        size_t before = canvas()->stickers().size();
        eng::Sprite* s = place(3, {600, 400});
        ASSERT_TRUE(s);
        ASSERT_EQ(canvas()->stickers().size(), before + 1);
        // Drag the placed sticker down to the line and let go.
        down(600, 400);
        frames(1);
        move(600, c.y);
        frames(1);
        up(600, c.y);
        EXPECT_EQ(canvas()->stickers().size(), before + (c.kept ? 1 : 0)) << c.y;
        EXPECT_EQ(countOf("c-delete.mp3"), c.kept ? 0 : 1) << c.y;
        // Clear the way for the next case.
        if (c.kept) {
            EXPECT_EQ(s->position(), (Vec2{600, c.y}));
            down(600, c.y);
            up(600, 100);
        }
    }
}

TEST_F(CanvasTest, OverlappingStickersPickTheNewestFirst) {
    open({1, 2});
    eng::Sprite* older = place(1, {400, 400});
    eng::Sprite* newer = place(2, {440, 410});
    ASSERT_TRUE(older && newer && older != newer);

    down(420, 405);
    EXPECT_EQ(canvas()->held(), newer);
    EXPECT_EQ(newer->position(), (Vec2{420, 405}));  // centred on the finger
    frames(1);
    move(700, 500);
    up(700, 500);
    EXPECT_EQ(newer->position(), (Vec2{700, 500}));
    EXPECT_EQ(older->position(), (Vec2{400, 400}));

    // Now only the older one is under that point.
    down(420, 405);
    EXPECT_EQ(canvas()->held(), older);
    up(420, 405);
    EXPECT_EQ(canvas()->stickers().size(), 2u);
}

TEST_F(CanvasTest, LockedBrushOrEmptyStripOnlyScrolls) {
    open({2});
    for (Vec2 start : {slot(1), Vec2{154, 59}}) {  // a shadow, the gap between two slots
        clearTrace();
        down(start.x, start.y);
        EXPECT_EQ(canvas()->held(), nullptr);
        frames(1);
        move(start.x, 300);  // even straight up
        frames(1);
        move(start.x - 150, 300);
        EXPECT_FLOAT_EQ(stripX(), -150);
        up(start.x - 150, 300);
        EXPECT_TRUE(canvas()->stickers().empty());
        EXPECT_TRUE(effects().empty());
        wait(0.5);
        EXPECT_FLOAT_EQ(stripX(), -1001);
        strip()->setPosition(0, 0);
    }
}

TEST_F(CanvasTest, TabOpensAndClosesByItsHandle) {
    open({});
    tap(kHandleClosed.x, kHandleClosed.y);
    EXPECT_EQ(effects(), std::vector<std::string>{"c-select.mp3"});
    EXPECT_TRUE(canvas()->bgTabOpen());
    wait(0.25);
    float midway = tab()->position().x;
    EXPECT_GT(midway, 834);
    EXPECT_LT(midway, 995);
    wait(0.3);
    EXPECT_EQ(tab()->position(), (Vec2{834, 340}));

    tap(kHandleOpen.x, kHandleOpen.y);
    EXPECT_FALSE(canvas()->bgTabOpen());
    wait(0.6);
    EXPECT_EQ(tab()->position(), (Vec2{995, 340}));
    EXPECT_EQ(countOf("c-select.mp3"), 2);
}

TEST_F(CanvasTest, TouchesFallThroughTheTabWhileItSlides) {
    open({4});
    eng::Sprite* sticker = place(4, {1010, 560});  // right under the closed handle
    ASSERT_TRUE(sticker);
    openTab();
    tap(kHandleOpen.x, kHandleOpen.y);  // starts closing
    ASSERT_FALSE(canvas()->bgTabOpen());
    wait(0.1);
    clearTrace();

    // The handle is sliding past: the sticker beneath takes the touch.
    down(1010, 560);
    EXPECT_EQ(canvas()->held(), sticker);
    up(1010, 560);
    EXPECT_TRUE(effects().empty());
    EXPECT_FALSE(canvas()->bgTabOpen());

    // A thumbnail sliding by is not a choice either.
    tap(tab()->position().x + 110, 697);
    EXPECT_EQ(canvas()->background(), 3);
    EXPECT_TRUE(effects().empty());

    wait(0.5);  // the slide is over: the handle answers again
    tap(kHandleClosed.x, kHandleClosed.y);
    EXPECT_TRUE(canvas()->bgTabOpen());
    EXPECT_EQ(effects(), std::vector<std::string>{"c-select.mp3"});
}

TEST_F(CanvasTest, BackgroundsChangeWithTheirMusic) {
    open({});
    openTab();
    struct Case {
        int thumb;
        const char* picture;
        const char* music;
    } cases[] = {
        {1, "bg1.jpg", "c-bgmusic1.mp3"},
        {2, "bg2.jpg", "s-bgmusic.mp3"},
        {3, "bg3.jpg", "c-bgmusic3.mp3"},
    };
    for (const Case& c : cases) {
        clearTrace();
        Vec2 at = tabItem(c.thumb);
        down(at.x, at.y);
        EXPECT_FLOAT_EQ(tab()->childByTag(c.thumb)->scale(), 1.1f);
        up(at.x, at.y);
        EXPECT_FLOAT_EQ(tab()->childByTag(c.thumb)->scale(), 1.0f);
        auto* bg = dynamic_cast<eng::Sprite*>(node({0}));
        ASSERT_TRUE(bg);
        EXPECT_EQ(bg->file(), c.picture);
        EXPECT_EQ(bg->zOrder(), 0);
        EXPECT_EQ(bg->position(), (Vec2{512, 384}));
        EXPECT_EQ(music(), std::vector<std::string>{c.music});
        EXPECT_TRUE(events("music")[0].fields["loop"].asBool());
        EXPECT_EQ(effects(), std::vector<std::string>{"c-dianji.mp3"});
        EXPECT_EQ(canvas()->background(), c.thumb);
    }
    int backgrounds = 0;
    for (auto& child : canvas()->children()) backgrounds += child->tag() == 0;
    EXPECT_EQ(backgrounds, 1);
}

TEST_F(CanvasTest, TheSameBackgroundAgainChangesNothing) {
    open({});
    openTab();
    wait(2);
    eng::Node* before = node({0});
    clearTrace();
    tap(tabItem(3).x, tabItem(3).y);
    EXPECT_EQ(node({0}), before);
    EXPECT_EQ(effects(), std::vector<std::string>{"c-dianji.mp3"});
    EXPECT_TRUE(music().empty());
    EXPECT_LT(canvas()->bgTabIdle(), 0.1f);  // but it counts as a use of the tab
}

TEST_F(CanvasTest, OpenTabClosesFiveSecondsAfterItsLastUse) {
    open({});
    openTab();  // 0.6 s of its five are gone
    wait(2.4);
    tap(tabItem(2).x, tabItem(2).y);  // a use: the five seconds start again
    wait(4.9);
    EXPECT_TRUE(canvas()->bgTabOpen());
    EXPECT_EQ(tab()->position(), (Vec2{834, 340}));
    wait(0.2);
    EXPECT_FALSE(canvas()->bgTabOpen());
    wait(0.5);
    EXPECT_EQ(tab()->position(), (Vec2{995, 340}));
    wait(10);
    EXPECT_FALSE(canvas()->bgTabOpen());  // and stays closed
}

TEST_F(CanvasTest, FirstVisitIntroducesThreeBrushesWithTouchOff) {
    run(OVCanvasScene::scene());
    EXPECT_TRUE(eng::Settings::shared().getBool("firstTime"));
    EXPECT_FALSE(canvas()->touchEnabled());

    struct Step {
        double at;
        float stripX;
    } steps[] = {{1.1, 0}, {1.8, -1001}, {3.2, -1001}, {3.9, -1716}, {5.3, -1716}};
    double now = 0;
    for (const Step& s : steps) {
        wait(s.at - now);
        EXPECT_FLOAT_EQ(stripX(), s.stripX) << s.at;
        // Nothing answers a touch, not even the brushes already shown.
        tap(slot(1).x + stripX(), slot(1).y);
        tap(kHandleClosed.x, kHandleClosed.y);
        now = s.at + 2 * kFrame;
    }
    EXPECT_TRUE(canvas()->stickers().empty());
    EXPECT_TRUE(effects().empty());
    EXPECT_FALSE(eng::Settings::shared().getBool("keyA"));

    wait(5.5 - now);  // the tab slides out by itself
    EXPECT_TRUE(canvas()->bgTabOpen());
    wait(7.3 - 5.5);
    EXPECT_FALSE(canvas()->touchEnabled());
    EXPECT_LT(stripX(), 0);
    wait(0.2);
    EXPECT_TRUE(canvas()->touchEnabled());
    EXPECT_FLOAT_EQ(stripX(), 0);
    for (const char* key : {"keyA", "keyH", "keyM"}) {
        eng::Settings::shared().reload();  // flushed, not just in memory
        EXPECT_TRUE(eng::Settings::shared().getBool(key)) << key;
    }
    EXPECT_FALSE(eng::Settings::shared().getBool("keyB"));
    // The three shadows gave way to their icons, grown to full size.
    for (int id : {1, 8, 13}) {
        auto* icon = dynamic_cast<eng::Sprite*>(strip()->childByTag(id));
        ASSERT_TRUE(icon) << id;
        EXPECT_EQ(icon->frameName(), "brushS" + std::to_string(id) + ".png");
        EXPECT_EQ(icon->position(), slot(id));
        EXPECT_FLOAT_EQ(icon->scale(), 1.0f);
        EXPECT_EQ(strip()->childByTag(id + 19), nullptr);
    }

    // Brush 1 can be picked now; the tab closes by itself 5 s after it opened.
    tap(slot(1).x, slot(1).y);
    EXPECT_EQ(effects(), (std::vector<std::string>{"c-dianji.mp3", "c-delete.mp3"}));
    wait(3.5);
    EXPECT_FALSE(canvas()->bgTabOpen());

    // The next visit has touch on at once.
    eng::Director::shared().replaceScene(OVCanvasScene::scene());
    frames(1);
    EXPECT_TRUE(canvas()->touchEnabled());
    EXPECT_TRUE(dynamic_cast<eng::Sprite*>(strip()->childByTag(8)));
}

TEST_F(CanvasTest, LeavingDuringTheIntroductionStillGivesTheBrushes) {
    run(OVCanvasScene::scene());
    wait(1.5);
    back();
    frames(2);
    EXPECT_EQ(lastScene(), "ChooseStoryLayer");
    eng::Settings::shared().reload();
    for (const char* key : {"keyA", "keyH", "keyM", "firstTime"})
        EXPECT_TRUE(eng::Settings::shared().getBool(key)) << key;
}

// The first visit's writes (at its build and when the introduction hands the
// three brushes over) go to the store's thread: no frame waits for the disk.
TEST_F(CanvasTest, TheFirstVisitsStoreWritesAreMadeOffTheDrawingThread) {
    std::mutex m;
    std::vector<std::thread::id> writers;
    eng::Settings::shared().setBeforeWrite([&] {
        std::lock_guard lock(m);
        writers.push_back(std::this_thread::get_id());
    });
    run(OVCanvasScene::scene());
    wait(7.6);
    EXPECT_TRUE(eng::Settings::shared().waitForWrites());
    eng::Settings::shared().setBeforeWrite(nullptr);
    EXPECT_FALSE(writers.empty());
    for (auto id : writers) EXPECT_NE(id, std::this_thread::get_id());
    eng::Settings::shared().reload();
    for (const char* key : {"keyA", "keyH", "keyM", "firstTime"})
        EXPECT_TRUE(eng::Settings::shared().getBool(key)) << key;
}

TEST_F(CanvasTest, HomeButtonAndBackKeyLeaveForTheCarousel) {
    open({});
    down(45, 723);
    EXPECT_FLOAT_EQ(node({202})->scale(), 1.1f);
    EXPECT_EQ(effects(), std::vector<std::string>{"c-dianji.mp3"});
    frames(1);
    move(300, 500);
    up(300, 500);  // slid off: nothing but the button's size back
    EXPECT_FLOAT_EQ(node({202})->scale(), 1.0f);
    EXPECT_EQ(lastScene(), "OVCanvasScene");

    down(300, 500);
    up(45, 723);  // ending on it without starting there is not a press either
    EXPECT_EQ(lastScene(), "OVCanvasScene");

    tap(45, 723);
    EXPECT_EQ(lastScene(), "ChooseStoryLayer");
    back();  // already leaving: no second home scene
    EXPECT_EQ(events("scene").size(), 2u);
    frames(2);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(eng::objects::live<OVCanvasScene>(), 0);
    EXPECT_EQ(analytics().back(), "OVCanvasScene:2");

    eng::Director::shared().replaceScene(OVCanvasScene::scene());
    frames(1);
    back();
    EXPECT_EQ(lastScene(), "ChooseStoryLayer");
}

TEST_F(CanvasTest, PhotoWithoutAPictureStillTellsTheJavaSide) {
    open({});
    openTab();
    clearTrace();
    tap(tabItem(4).x, tabItem(4).y);
    EXPECT_EQ(effects(), std::vector<std::string>{"c-camera.mp3"});
    auto calls = java.callsOf("sendMSG_UpdateMediaImages");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{writable() + "/myPicture.png"});
    EXPECT_EQ(node({300}), nullptr);  // nothing saved, nothing to preview

    // An earlier photo on file is what the preview shows.
    std::vector<uint8_t> rgba(8 * 4 * 4, 255), png;
    ASSERT_TRUE(eng::image::encodePng(8, 4, rgba, &png));
    ASSERT_TRUE(eng::Files::shared().write("myPicture.png", png.data(), png.size()));
    tap(tabItem(4).x, tabItem(4).y);
    auto* preview = dynamic_cast<eng::Sprite*>(node({300}));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->contentSize(), (eng::Size{8, 4}));
    EXPECT_EQ(java.callsOf("sendMSG_UpdateMediaImages").size(), 2u);
}
