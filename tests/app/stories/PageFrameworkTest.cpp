// The page framework's rules, shown on the fox-and-tiger pages: the pending
// turn, the hot-spot gate, the buttons, going home and teardown.
#include <filesystem>
#include "StoryTest.h"

#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "stories/hjhw/Five_ProudFox.h"
#include "stories/hjhw/Four_ShaTiger.h"
#include "stories/hjhw/One_hungryTiger.h"
#include "stories/hjhw/Three_lieFox.h"
#include "stories/hjhw/Two_FoxCome.h"

namespace {
constexpr float kNext[] = {978, 37}, kBack[] = {49, 37}, kHome[] = {45, 723};
}

TEST_F(StoryTest, ATouchBeforeTheOpenTimeOnlyCancelsTheTurn) {
    run(One_hungryTiger::scene());
    reach(20);
    tap(420, 500);  // the rabbit's spot
    EXPECT_FALSE(art(One_hungryTiger::Card1)->visible());
    EXPECT_EQ(count("hjhw_tuzi.mp3"), 0);
    EXPECT_FALSE(page()->canAutoTurn);

    reach(60);  // the turn time (43 s) has passed
    EXPECT_EQ(scenes(), std::vector<std::string>{"One_hungryTiger"});
    // The buttons still work.
    tap(kNext[0], kNext[1]);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"One_hungryTiger", "Two_FoxCome"}));
}

TEST_F(StoryTest, OnceOpenEveryTouchPutsTheTurnOffForEightSeconds) {
    run(Three_lieFox::scene());  // open at 12 s, turns at 20 s
    reach(15);
    tap(600, 650);  // nothing there
    reach(20.5);
    EXPECT_EQ(scenes().size(), 1u);
    tap(600, 650);  // ends at 20.5 s + one frame
    reach(28.5);
    EXPECT_EQ(scenes().size(), 1u);
    // A held finger keeps the page: the turn was cancelled when it came down.
    down(600, 650);
    reach(40);
    EXPECT_EQ(scenes().size(), 1u);
    up(600, 650);
    reach(48 - kFrame);
    EXPECT_EQ(scenes().size(), 1u);
    reach(48 + kFrame);
    EXPECT_EQ(scenes(), (std::vector<std::string>{"Three_lieFox", "Four_ShaTiger"}));
}

TEST_F(StoryTest, WhereSpotsOverlapOnlyTheEarlierOneFires) {
    run(Five_ProudFox::scene());
    reach(27);
    tap(950, 300);  // inside both the goat's and the bear's rectangles
    EXPECT_TRUE(art(Five_ProudFox::Card8)->visible());
    EXPECT_FALSE(art(Five_ProudFox::Card7)->visible());
    EXPECT_EQ(count("hjhw_shanyang.mp3"), 1);
    EXPECT_EQ(count("hjhw_heixiong.mp3"), 0);
    // Once the gate is open again the goat has gone, so the bear is next in line.
    reach(28.5);
    tap(950, 300);
    EXPECT_TRUE(art(Five_ProudFox::Card7)->visible());
    EXPECT_EQ(count("hjhw_shanyang.mp3"), 1);
    EXPECT_EQ(count("hjhw_heixiong.mp3"), 1);
}

TEST_F(StoryTest, AFiredSpotFiresAgainAfterItsReopenDelayAndItsCardStays) {
    run(Two_FoxCome::scene());
    reach(42);
    tap(200, 100);  // the tiger's spot, reopens 0.8 s after firing
    EXPECT_TRUE(art(Two_FoxCome::Card2)->visible());
    EXPECT_FALSE(art(Two_FoxCome::Light1)->visible());
    EXPECT_FALSE(page()->canTouch);
    reach(42.5);
    tap(200, 100);
    tap(800, 500);  // the fox's spot is closed too
    EXPECT_EQ(count("hjhw_tiger.mp3"), 1);
    EXPECT_EQ(count("hjhw_huli.mp3"), 0);
    reach(42.8 + kFrame);
    EXPECT_TRUE(page()->canTouch);
    tap(200, 100);
    EXPECT_EQ(count("hjhw_tiger.mp3"), 2);
    EXPECT_TRUE(art(Two_FoxCome::Card2)->visible());
}

TEST_F(StoryTest, AButtonPressedAndReleasedElsewhereStaysLarge) {
    run(Two_FoxCome::scene());
    reach(5);
    for (const float* b : {kNext, kBack, kHome}) {
        down(b[0], b[1]);
        frames(1);
        up(500, 400);
    }
    StoryPage* p = page();
    for (auto which : {StoryPage::Button::Next, StoryPage::Button::Back, StoryPage::Button::Home})
        EXPECT_FLOAT_EQ(p->button(which)->scale(), 1.2f);
    EXPECT_EQ(count("game3-dianji.mp3"), 3);
    reach(7);
    EXPECT_EQ(scenes().size(), 1u);
}

class LeavingTest : public StoryTest {
  protected:
    // Presses at 10 s on page four, then tries the next button meanwhile.
    void expectHomeHalfASecondAfter(const std::function<void()>& press) {
        run(Four_ShaTiger::scene());
        reach(10);
        press();
        double pressed = eng::Director::shared().time();
        tap(kNext[0], kNext[1]);  // the page is already on its way home
        reach(pressed + 0.5 - kFrame);
        EXPECT_EQ(scenes(), std::vector<std::string>{"Four_ShaTiger"});
        reach(pressed + 0.5 + kFrame);
        EXPECT_EQ(scenes(), (std::vector<std::string>{"Four_ShaTiger", "ChooseStoryLayer"}));
        EXPECT_EQ(events("music-stop").size(), 1u);
        EXPECT_EQ(events("effects-stop").size(), 1u);
        ASSERT_EQ(events("scene").size(), 2u);
        EXPECT_EQ(events("scene")[1].str("transition"), "");  // a plain replacement
    }
};

TEST_F(LeavingTest, TheBackKeyGoesHomeHalfASecondLater) {
    expectHomeHalfASecondAfter([this] { back(); });
}

TEST_F(LeavingTest, TheHomeButtonGoesHomeHalfASecondLater) {
    expectHomeHalfASecondAfter([this] { tap(kHome[0], kHome[1]); });
}

TEST_F(StoryTest, TeardownGivesBackAtlasesTexturesAndThePageView) {
    auto& frames = eng::SpriteFrameCache::shared();
    auto& textures = eng::TextureCache::shared();
    run(One_hungryTiger::scene());
    EXPECT_EQ(analytics(), std::vector<std::string>{"One_hungryTiger:1"});
    EXPECT_TRUE(frames.hasAtlas("One_hungryTiger.plist"));
    reach(1);
    tap(kNext[0], kNext[1]);
    reach(2);  // the 0.8 s turn is over and page one is gone
    EXPECT_EQ(layerName(), "Two_FoxCome");
    EXPECT_EQ(analytics(), (std::vector<std::string>{"One_hungryTiger:1", "One_hungryTiger:2"}));
    EXPECT_FALSE(frames.hasAtlas("One_hungryTiger.plist"));
    EXPECT_FALSE(textures.contains("hjhw_p1bg.png"));
    EXPECT_FALSE(textures.contains("One_hungryTiger.png"));
    EXPECT_TRUE(frames.hasAtlas("hjhw_otherImages.plist"));
    EXPECT_TRUE(frames.hasAtlas("storyWord.plist"));

    tap(kHome[0], kHome[1]);
    reach(3);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_FALSE(frames.hasAtlas("hjhw_otherImages.plist"));
    EXPECT_FALSE(frames.hasAtlas("storyWord.plist"));
    EXPECT_FALSE(textures.contains("hjhw_p2bg.jpg"));
}

TEST_F(StoryTest, APageWithoutItsAssetsStillNarratesOpensAndTurns) {
    allowMisses = true;
    std::string empty = writable() + "/no-assets";
    std::filesystem::create_directories(empty);
    eng::Files::shared().setSearchPaths({empty});
    run(One_hungryTiger::scene());
    bool said = false;
    for (auto& e : events("log"))
        said |= e.str("text") ==
                "story: One_hungryTiger goes on without atlas \"One_hungryTiger.plist\"";
    EXPECT_TRUE(said);
    ASSERT_NE(art(One_hungryTiger::Rabbit), nullptr);  // an empty picture in its place
    reach(36);
    EXPECT_TRUE(page()->canTouch);
    tap(800, 500);  // the animal's rectangle still answers
    EXPECT_EQ(layerAs<One_hungryTiger>()->animalCount, 1);
    reach(44.1);
    EXPECT_EQ(layerName(), "Two_FoxCome");
}
