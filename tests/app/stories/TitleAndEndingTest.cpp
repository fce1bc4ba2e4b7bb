// The title and ending pages of the four stories.
#include "StoryTest.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/audio/Audio.h"
#include "stories/StoryTitle.h"
#include "stories/hjhw/NYFirst.h"
#include "stories/hjhw/NYGameOver.h"
#include "stories/jdzw/Jdzw_FirstClass.h"
#include "stories/jdzw/Jdzw_GameOverClass.h"
#include "stories/ybxz/YBXZ_FirstClass.h"
#include "stories/ybxz/ybxz_GameOverClass.h"
#include "stories/zsms/ZSMS_FirstClass.h"
#include "stories/zsms/ZSMS_GameOverClass.h"

namespace {

// One title page and what its start button must do. The rows differ in the wait before the turn
// and in the two flags, so one test body covers all four stories.
struct TitleCase {
    const char* name;
    // A pointer to the factory, not a scene: the table is built before any test runs, while the
    // scene has to be created after SetUp has reset the director.
    eng::Ref<eng::Scene> (*scene)();
    const char* clip;
    // Seconds from the finger going down on the start button to the turn to page one.
    double delay;
    const char* pageOne;
    const char* atlas;
    bool silences;      // the turn stops the title clip
    bool backKeyTurns;  // the back key turns to page one at once
};

// clang-format off
const TitleCase kTitles[] = {
    {"Jdzw_FirstClass", &Jdzw_FirstClass::scene, "jdzw_timu.mp3", 2.0, "Jdzw_one",
     "jdzw_otherImages.plist", true, true},
    {"NYFirst", &NYFirst::scene, "hjhw_timu.mp3", 2.0, "One_hungryTiger",
     "hjhw_otherImages.plist", true, false},
    {"ZSMS_FirstClass", &ZSMS_FirstClass::scene, "zsms_timu.mp3", 1.0, "ZSMS_one",
     "zsms_otherImage.plist", false, false},
    {"YBXZ_FirstClass", &YBXZ_FirstClass::scene, "ybxz-timu.mp3", 2.0, "ybxz_one",
     "ybxz_otherImages.plist", true, false},
};
// clang-format on

void PrintTo(const TitleCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface adds only the parameter. StoryTest already derives from testing::Test, and
// TestWithParam would bring in a second copy of that base.
class TitleTest : public StoryTest, public ::testing::WithParamInterface<TitleCase> {};

// One ending page as a schedule in seconds from its start. The first clip has no time of its own
// here because the test expects it at 0.5 in every row.
struct EndingCase {
    const char* name;
    eng::Ref<eng::Scene> (*scene)();
    const char* story;  // what its sounds start with
    const char* clip1;
    double clip2At;
    const char* clip2;
    // When the mascot is back on its rest frame, when the banner starts to grow, and when the page
    // leaves by itself. The banner takes 0.5 s to reach full size, so a bannerAt of 31.5 is
    // checked just after 32.
    double restAt, bannerAt, homeAt;
    const char* pageSix;
    float backTurn;
    double homeDelay;  // the home button and the back key wait this long
};

// clang-format off
const EndingCase kEndings[] = {
    {"Jdzw_GameOverClass", &Jdzw_GameOverClass::scene, "jdzw", "jdzw-tavi-1.mp3", 17.5,
     "jdzw-tavi-2.mp3", 31, 31.5, 38, "Jdzw_six", 0.8f, 0},
    {"NYGameOver", &NYGameOver::scene, "hjhw", "hjhw-tavi-1.mp3", 17.5, "hjhw-tavi-2.mp3", 27,
     27.5, 34.5, "Six_End", 0.8f, 0.5},
    {"ZSMS_GameOverClass", &ZSMS_GameOverClass::scene, "zsms", "zsms_jieshu-1.mp3", 16.5,
     "zsms_jieshu-2.mp3", 30, 30, 37, "ZSMS_six", 1.0f, 0},
    {"ybxz_GameOverClass", &ybxz_GameOverClass::scene, "ybxz", "ybxz_jieshu-1.mp3", 19.5,
     "ybxz_jieshu-2.mp3", 36, 35.5, 42, "ybxz_six", 1.0f, 0},
};
// clang-format on

void PrintTo(const EndingCase& c, std::ostream* os) {
    *os << c.name;
}

class EndingTest : public StoryTest, public ::testing::WithParamInterface<EndingCase> {
  protected:
    // Runs the ending, presses at 3 s and checks that home comes after homeDelay and not before.
    // With a delay of 0.5 the page must still be alone at about 3.483 and gone by about 3.533.
    void expectHomeAfter(const std::function<void()>& press) {
        const EndingCase& c = GetParam();
        run(c.scene());
        reach(3);
        press();
        // Without a delay there is no moment to check in between: 3 s less a frame is already
        // past, and the press may have changed the scene.
        if (c.homeDelay > 0) {
            reach(3 + c.homeDelay - kFrame);
            EXPECT_EQ(scenes(), std::vector<std::string>{c.name});
        }
        // Two frames of slack, because a tap spends one of them between down and up, while the
        // back key spends none.
        reach(3 + c.homeDelay + 2 * kFrame);
        EXPECT_EQ(scenes(), (std::vector<std::string>{c.name, "ChooseStoryLayer"}));
    }
};

// Names each instance after its row, so a failure shows the scene instead of an index. Names have
// to be unique within a suite and made of identifier characters.
auto byName = [](const auto& info) { return std::string(info.param.name); };

}  // namespace

TEST_P(TitleTest, TheStartButtonPlaysTheTitleAndTurnsToPageOne) {
    const TitleCase& c = GetParam();
    run(c.scene());
    eng::Sprite* start = art(StoryTitle::Start);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->position(), eng::Vec2(510, 393));
    reach(0.8);
    EXPECT_FLOAT_EQ(start->scale(), 1.1f);  // pulsing

    tap(200, 200);  // beside the button
    EXPECT_EQ(count(c.clip), 0);
    tap(510, 393);
    // The tap stepped one frame between down and up, so one frame is taken off to get the time of
    // the down. It is read before the second tap, which moves the clock again. With a delay of 2
    // the down is at about 0.817, the title must still be alone at 2.8, and page one must be there
    // by about 2.833.
    double touched = eng::Director::shared().time() - kFrame;
    tap(510, 393);  // once is enough
    EXPECT_EQ(count(c.clip), 1);
    reach(touched + c.delay - kFrame);
    EXPECT_EQ(scenes(), std::vector<std::string>{c.name});
    reach(touched + c.delay + kFrame);
    ASSERT_EQ(scenes(), (std::vector<std::string>{c.name, c.pageOne}));
    // Copies the event, since the vector it comes from is gone at the end of the statement.
    auto turn = events("scene").back();
    EXPECT_EQ(turn.str("transition"), "pageTurn");
    EXPECT_FLOAT_EQ(turn.fields["duration"].asFloat(), 1.0f);
    EXPECT_EQ(events("effects-stop").size(), c.silences ? 1u : 0u);

    // Gone after the turn, the title leaves its atlas to whoever still uses it:
    // page one may hold it too, and once page one is gone as well, so is the atlas.
    reach(touched + c.delay + 1.2);
    // The name alone doesn't prove that the turn is over, because layer() already answers with the
    // incoming scene during a transition. The 1.2 s waited above outlast the turn's 1 s.
    EXPECT_EQ(layerName(), c.pageOne);
    tap(45, 723);  // page one's home button
    reach(touched + c.delay + 2.5);
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas(c.atlas));
}

// The key is pressed at 0.5 and the result read at 1. The one row that turns has a start button
// delay of 2 s, so seeing page one by then shows that the key skips that wait.
TEST_P(TitleTest, TheBackKeyTurnsOnlyWhereTheStorySaysSo) {
    const TitleCase& c = GetParam();
    run(c.scene());
    reach(0.5);
    back();
    reach(1);
    if (c.backKeyTurns)
        EXPECT_EQ(scenes(), (std::vector<std::string>{c.name, c.pageOne}));
    else
        EXPECT_EQ(scenes(), std::vector<std::string>{c.name});
}

INSTANTIATE_TEST_SUITE_P(Stories, TitleTest, ::testing::ValuesIn(kTitles), byName);

TEST_F(StoryTest, TheFrogStorysTitleStartsItsMusicLouder) {
    auto& audio = eng::Audio::shared();
    // Values far from the expected 0.9 and 0.8, so the check can't pass on volumes that were there
    // before.
    audio.setMusicVolume(0.1f);
    audio.setEffectsVolume(0.2f);
    run(Jdzw_FirstClass::scene());
    EXPECT_NEAR(audio.musicVolume(), 0.9f, 1e-5);
    EXPECT_NEAR(audio.effectsVolume(), 0.8f, 1e-5);
    ASSERT_EQ(events("music").size(), 1u);
    EXPECT_EQ(events("music")[0].str("file"), "jdzw_beijingyin.mp3");
    // The audio object is shared between tests and TearDown only stops the sounds, so the volumes
    // are put back here.
    audio.setMusicVolume(1);
    audio.setEffectsVolume(1);
}

// Follows an untouched ending from the first clip to the menu, checking the pictures on the way
// and the whole trace at the end.
TEST_P(EndingTest, TheMascotTalksTheBannerComesAndThePageGoesHomeByItself) {
    const EndingCase& c = GetParam();
    run(c.scene());
    StoryPage* p = page();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->button(StoryPage::Button::Next)->visible());
    // NYGameOver's ids are used for all four endings, so Tavi and Banner must have the same values
    // in each of them.
    eng::Sprite* tavi = art(NYGameOver::Tavi);
    eng::Sprite* banner = art(NYGameOver::Banner);
    EXPECT_EQ(tavi->position(), eng::Vec2(225, 196));
    EXPECT_FLOAT_EQ(banner->scale(), 0);
    reach(1.1);
    EXPECT_NE(tavi->frameName(), "s0001.png");  // talking

    // At rest means both the first frame and no running action; a loop that merely passes through
    // s0001.png would fail the second check.
    reach(c.restAt + kFrame);
    EXPECT_EQ(tavi->frameName(), "s0001.png");
    EXPECT_EQ(tavi->actionCount(), 0u);
    reach(c.bannerAt + 0.5 + kFrame);
    EXPECT_FLOAT_EQ(banner->scale(), 1.0f);

    reach(c.homeAt + 0.1);
    // The three moments at homeAt are compared by position, so their order counts: effects stop,
    // music stops, then the menu's scene. The story prefix leaves out sounds with other names,
    // such as those of the menu.
    expectTimeline({{0, std::string("scene ") + c.name},
                    {0.5, std::string("effect ") + c.clip1},
                    {c.clip2At, std::string("effect ") + c.clip2},
                    {c.homeAt, "effects-stop"},
                    {c.homeAt, "music-stop"},
                    {c.homeAt, "scene ChooseStoryLayer"}},
                   c.story);
}

// The scene is checked with no further frame, so the turn must have been asked for by the time the
// tap's release returns.
TEST_P(EndingTest, TheBackButtonTurnsBackToPageSix) {
    const EndingCase& c = GetParam();
    run(c.scene());
    reach(3);
    tap(49, 37);
    ASSERT_EQ(scenes(), (std::vector<std::string>{c.name, c.pageSix}));
    auto turn = events("scene").back();
    EXPECT_EQ(turn.str("transition"), "pageTurn");
    EXPECT_TRUE(turn.fields["backwards"].asBool());
    EXPECT_FLOAT_EQ(turn.fields["duration"].asFloat(), c.backTurn);
}

TEST_P(EndingTest, TheHomeButtonGoesHome) {
    expectHomeAfter([this] { tap(45, 723); });
}

TEST_P(EndingTest, TheBackKeyGoesHome) {
    expectHomeAfter([this] { back(); });
}

INSTANTIATE_TEST_SUITE_P(Stories, EndingTest, ::testing::ValuesIn(kEndings), byName);
