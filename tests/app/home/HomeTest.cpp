// The home menu: carousel geometry, drags and snaps, side taps, the second
// menu's fly-out and fold-back, navigation with its events, corner buttons,
// the frog book, the ambient stars and clouds, and teardown.
#include <algorithm>
#include <cmath>
#include <memory>

#include "AppHarness.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "home/ChooseStoryLayer.h"
#include "shell/StoryApplication.h"

namespace {

using Xs = std::vector<float>;

// Fixture for the home menu tests. A test puts a menu on screen with show(), which empties the
// trace and notes the clock, then touches it and reads positions, sounds and events; times given
// to until() count from that noted moment. Since show() can replace a running scene, a test can
// loop over many cases within one application.
class Home : public AppTest {
  protected:
    void SetUp() override {
        // The base sets up first, and TearDown() runs the other way round, so the StoryApplication
        // is still alive while the base class takes its part down.
        AppTest::SetUp();
        app = std::make_unique<StoryApplication>();
    }
    void TearDown() override {
        AppTest::TearDown();
        app.reset();
    }

    // A fresh home scene for `story` (0: none chosen yet), with a clean trace.
    void show(State state, bool entrance, int story = 0) {
        // Set before the scene is built, because the layout depends on it: with story 3, book 3 is
        // laid at x 512.
        app->currentStory = story;
        auto scene = ChooseStoryLayer::sceneWithSate(state, entrance);
        // Only the first show() of a test starts the director. Later ones replace the scene and
        // step one frame, so that the new layer is the one the helpers look at.
        if (!eng::Director::shared().runningScene()) {
            run(scene);
        } else {
            eng::Director::shared().replaceScene(scene);
            frames(1);
        }
        // Drops what entering the scene recorded, such as its bounce sound and scene event, so
        // that counts in the tests hold only what follows. A test that needs the entering events
        // must call run() itself.
        clearTrace();
        mark = eng::Director::shared().time();
    }
    ChooseStoryLayer* home() const { return layerAs<ChooseStoryLayer>(); }
    // Books carry their number, 1 to 4, as their tag. A longer list walks down the tree: node({2,
    // kTagShade}) is the shade inside book 2.
    eng::Node* book(int n) const { return node({n}); }
    // Ordered by book number, not from left to right: with book 3 in the centre the result is
    // {1236, 150, 512, 874}.
    Xs xs() const {
        Xs out;
        for (int n = 1; n <= 4; ++n) out.push_back(book(n)->position().x);
        return out;
    }
    // Waits until `seconds` after the last show() or restart().
    void until(double seconds) {
        // Targets are measured from mark, so waits don't add up their rounding: until(1.55) after
        // until(1.45) waits only the remaining 0.1 s. A moment already past waits nothing, so the
        // calls must go forward in time.
        double left = mark + seconds - eng::Director::shared().time();
        if (left > 0) wait(left);
    }
    // Moves the zero of until() to now, usually right after the tap whose consequences are timed.
    // The trace is kept.
    void restartClock() { mark = eng::Director::shared().time(); }
    // Counts plays since the trace was last cleared, so after show() it starts from 0.
    int played(const std::string& file) const {
        auto e = effects();
        return int(std::count(e.begin(), e.end(), file));
    }
    // Picks the click events out of the analytics by their ":0" ending; a page view's end, for
    // example, reads "ChooseStoryLayer:2" and is left out. The size test comes first because
    // size() - 2 would wrap round for a shorter string and make substr throw.
    std::vector<std::string> clicks() const {
        std::vector<std::string> out;
        for (auto& a : analytics())
            if (a.size() > 2 && a.substr(a.size() - 2) == ":0") out.push_back(a);
        return out;
    }

    // Owned by the fixture and made anew for each test, so a story chosen in one test doesn't
    // reach the next.
    std::unique_ptr<StoryApplication> app;
    // Director time, in seconds, from which until() counts.
    double mark = 0;
};

// A fatal failure on the size leaves this helper before the loop can index past the end of
// expected; the calling test itself goes on.
void expectXs(const Xs& actual, const Xs& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 0.01) << "book " << i + 1;
}

void expectAt(const eng::Node* n, float x, float y) {
    // Nodes looked up by tag may be absent, so this check has to come before the positions are
    // read.
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->position().x, x, 0.01);
    EXPECT_NEAR(n->position().y, y, 0.01);
}

// ---- carousel

TEST_F(Home, TheCurrentBookIsCentredFullSizeAndUnshaded) {
    // The slots are 150, 512, 874 and 1236, 362 apart, with 512 the centre. The books keep their
    // cyclic order round the chosen one: for story 1, books 2 and 3 follow at 874 and 1236, and
    // book 4 stands at 150. Story 9 covers a number outside 1 to 4, which is laid out like 0.
    struct Case {
        int story;
        Xs xs;
    } cases[] = {
        {0, {150, 512, 874, 1236}},  // first launch: none chosen, book 2
        {1, {512, 874, 1236, 150}}, {2, {150, 512, 874, 1236}}, {3, {1236, 150, 512, 874}},
        {4, {874, 1236, 150, 512}}, {9, {150, 512, 874, 1236}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        show(StateCarousel, false, c.story);
        frames(1);  // the per-frame scaling agrees with the build
        expectXs(xs(), c.xs);
        // The same fallback the layout uses: 0 and 9 both give book 2.
        int centred = c.story >= 1 && c.story <= 4 ? c.story : 2;
        for (int n = 1; n <= 4; ++n) {
            EXPECT_FLOAT_EQ(book(n)->scale(), n == centred ? 1.0f : 0.6f);
            EXPECT_EQ(node({n, ChooseStoryLayer::kTagShade})->opacity(), n == centred ? 0 : 255);
            EXPECT_EQ(book(n)->position().y, 410);
        }
        // The static story() names the centred book even while the stored currentStory still holds
        // 0 or 9.
        EXPECT_EQ(StoryApplication::story(), centred);
        EXPECT_EQ(app->currentStory, c.story);  // not corrected until a book is centred
    }
}

TEST_F(Home, BooksShrinkAndShadeWithTheirDistanceFromTheCentre) {
    show(StateCarousel, false);
    down(700, 300);
    frames(1);
    // From 700 to 519 is 181, half of 362. Book 2 goes to 331 and book 3 to 693, both 181 from the
    // centre, so each has lost half of the 0.4 between full size and 0.6, which gives 0.8. The
    // shade is half of 255, cut to 127.
    move(519, 300);  // half a slot to the left
    frames(1);
    EXPECT_NEAR(book(2)->scale(), 0.8f, 1e-4);
    EXPECT_EQ(node({2, ChooseStoryLayer::kTagShade})->opacity(), 127);
    EXPECT_NEAR(book(3)->scale(), 0.8f, 1e-4);
    // Beyond one slot's distance the scale stops at 0.6 and the shade at 255.
    EXPECT_FLOAT_EQ(book(1)->scale(), 0.6f);  // at -31: off the near slots
    EXPECT_EQ(node({1, ChooseStoryLayer::kTagShade})->opacity(), 255);
    up(519, 300);
}

// A drag of 30 is enough to move a whole slot. Going left, book 1 may rest off screen at -212.
// Going right, book 4 would reach 1598 and comes round by four slots, 1448, to 150.
TEST_F(Home, ADragSnapsOneSlotAndTheCentredBookBecomesCurrent) {
    struct Case {
        float dx;
        Xs xs;
        int story;
    } cases[] = {
        {-30, {-212, 150, 512, 874}, 3},
        {+30, {512, 874, 1236, 150}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        show(StateCarousel, false);
        drag(700, 300, 700 + c.dx, 300, 0.1);
        EXPECT_EQ(StoryApplication::story(), c.story);
        // One slide gives four plays of this sound. The count tells one snap from two, as the test
        // of the short drag in the right area shows with 8.
        EXPECT_EQ(played("s-slide.mp3"), 4);
        wait(1);
        expectXs(xs(), c.xs);
        EXPECT_FLOAT_EQ(book(c.story)->scale(), 1.0f);
        EXPECT_EQ(ChooseStoryLayer::menuState, StateCarousel);
    }
}

// A jump is four slots, 1448. Moving by 115 takes the leftmost book from 150 to 265 and the
// rightmost from 1236 to 1351, less 1448 is -97. Moving by -477 takes the rightmost to 759, and
// the leftmost from -327 to 1121. The jump happens during the drag, so positions are compared both
// before and after the release.
TEST_F(Home, TheBookFallingOffOneEndComesRoundToTheOther) {
    struct Case {
        float to;      // one move from x 700
        Xs whileHeld;  // right after the move
        Xs settled;    // after the release's snap
        int story;
    } cases[] = {
        // Right: the leftmost reaches 265, the rightmost jumps 362 to its left.
        {815, {265, 627, 989, -97}, {512, 874, 1236, 150}, 1},
        // One short of it: no jump yet.
        {814, {264, 626, 988, 1350}, {512, 874, 1236, 150}, 1},
        // Left: the rightmost reaches 759, the leftmost jumps to its right.
        {223, {1121, 35, 397, 759}, {874, -212, 150, 512}, 4},
        // Past the half-way point a release still moves one slot, not two.
        {912, {362, 724, 1086, 0}, {512, 874, 1236, 150}, 1},
        {500, {-50, 312, 674, 1036}, {-212, 150, 512, 874}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        show(StateCarousel, false);
        down(700, 300);
        frames(1);
        move(c.to, 300);
        expectXs(xs(), c.whileHeld);
        up(c.to, 300);
        // Long enough for the snap to end. In the 814 case book 4 is held at 1350 without a jump
        // and yet settles at 150, so the snap can bring a book round as well.
        wait(1.5);
        expectXs(xs(), c.settled);
        EXPECT_EQ(StoryApplication::story(), c.story);
    }
}

TEST_F(Home, TappingASideBookBringsItToTheCentre) {
    // The books move against the side that was tapped: a tap on the left book shifts the row right
    // by 362 and centres book 1, a tap on the right one shifts it left and centres book 3.
    struct Case {
        float x;
        Xs xs;
        int story;
    } cases[] = {
        {150, {512, 874, 1236, 150}, 1},  // left area: moveRight
        {874, {-212, 150, 512, 874}, 3},  // right area: moveLeft
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        show(StateCarousel, false);
        tap(c.x, 400);
        wait(1);
        expectXs(xs(), c.xs);
        EXPECT_EQ(StoryApplication::story(), c.story);
        EXPECT_EQ(played("s-slide.mp3"), 4);
        // A side tap only centres the book. The menu's entries would be there if the same tap had
        // also opened it.
        EXPECT_EQ(node({ChooseStoryLayer::kTagStoryEntry}), nullptr);
    }
}

TEST_F(Home, ATapInTheCentreWhileTheBooksSlideStopsThem) {
    show(StateCarousel, false);
    tap(874, 400);
    wait(0.1);
    tap(480, 400);  // no book within 20 of the centre yet
    Xs caught = xs();
    // Checks the setting of the test: had book 3 already come within 20 of the centre, the tap
    // could count as one on the centred book and open its menu.
    EXPECT_GT(std::fabs(book(3)->position().x - 512), 20);
    // Longer than a slide takes, so a slide that was still running would have changed the
    // positions caught above.
    wait(1.5);
    expectXs(xs(), caught);
    EXPECT_EQ(node({ChooseStoryLayer::kTagStoryEntry}), nullptr);
    EXPECT_TRUE(home()->touchEnabled());
    // The next drag snaps them into slots again.
    drag(700, 300, 670, 300, 0.1);
    wait(1.5);
    // std::remainder gives the distance to the nearest multiple of 362, with either sign, so
    // places off screen pass too: -212 - 150 is -362, which leaves 0.
    for (float x : xs()) EXPECT_NEAR(std::remainder(x - 150, 362), 0, 0.01) << x;
}

TEST_F(Home, ADragOutsideTheBandMovesNothing) {
    // Both heights lie outside the band that takes drags; the same gesture at y 300 moves the
    // books in the other tests. The drag covers 100, well over the 20 that makes a drag, so only
    // the height can be what stops it.
    for (float y : {239.0f, 569.0f}) {
        SCOPED_TRACE(y);
        show(StateCarousel, false);
        drag(700, y, 600, y, 0.2);
        wait(1);
        expectXs(xs(), {150, 512, 874, 1236});
        EXPECT_EQ(played("s-slide.mp3"), 0);
    }
}

TEST_F(Home, AShortDragInTheRightAreaSnapsTwiceToTheSameSlot) {
    show(StateCarousel, false);
    // The drag is 25 long and begins on the right book, so both rules fire. Two snaps play the
    // sound eight times, but both aim at the same slot, and the row ends one place further, not
    // two.
    drag(880, 400, 855, 400, 0.1);  // a tap on the right book and a drag of more than 20
    EXPECT_EQ(played("s-slide.mp3"), 8);
    wait(1);
    expectXs(xs(), {-212, 150, 512, 874});
    EXPECT_EQ(StoryApplication::story(), 3);
}

// ---- second menu

TEST_F(Home, TheSecondMenuFliesOutAndTouchReturnsWithTheThirdWord) {
    using T = ChooseStoryLayer;
    show(StateCarousel, false);
    tap(512, 400);
    // The times below count from the tap and not from show().
    restartClock();
    EXPECT_FALSE(home()->touchEnabled());
    // Opening the menu stores the choice: currentStory was 0 until now, though book 2 was already
    // centred.
    EXPECT_EQ(app->currentStory, 2);

    until(0.35);
    EXPECT_EQ(played("s-story.mp3"), 1);
    until(1.45);
    // Checked at 1.45 s and again at 1.55 s, so the entries must appear between the two.
    EXPECT_EQ(node({T::kTagStoryEntry}), nullptr);
    until(1.55);  // gamesOut at 1.5 s: the entries wait in the book
    expectAt(book(2), 66, 701);
    EXPECT_FLOAT_EQ(book(2)->scale(), 0.3f);
    EXPECT_FALSE(node({2, T::kTagBookTitle})->visible());
    // The neighbours move 300 outwards, from 150 to -150 and from 874 to 1174.
    expectAt(book(1), -150, 410);
    expectAt(book(3), 1174, 410);
    for (int tag : {T::kTagStoryEntry, T::kTagGameOneEntry, T::kTagGameTwoEntry}) {
        expectAt(node({tag}), 66, 701);
        EXPECT_NE(node({tag, T::kTagGlitter}), nullptr);
    }
    EXPECT_FLOAT_EQ(node({T::kTagGameTwoEntry})->scale(), 0.2f);
    // Each entry flies 0.8 s, starting 0.2, 0.68 and 1.16 s after gamesOut.
    until(1.5 + 0.2 + 0.8 + 0.05);
    expectAt(node({T::kTagStoryEntry}), 176, 400);
    expectAt(node({T::kTagGameTwoEntry}), 66, 701);
    until(1.5 + 0.68 + 0.8 + 0.05);
    expectAt(node({T::kTagGameOneEntry}), 527, 430);
    until(1.5 + 1.16 + 0.8 + 0.05);
    expectAt(node({T::kTagGameTwoEntry}), 871, 400);
    EXPECT_EQ(played("s-gamebounce.mp3"), 3);
    // The third word comes with the end of the third entry's scaling, and touch with it.
    until(1.5 + 1.16 + 0.88 - 0.04);
    EXPECT_EQ(node({T::kTagGameTwoEntry + T::kTagEntryWord}), nullptr);
    EXPECT_FALSE(home()->touchEnabled());
    EXPECT_EQ(T::menuState, StateCarousel);
    until(1.5 + 1.16 + 0.88 + 0.04);
    // A word's tag is its entry's tag plus kTagEntryWord, and it stands 180 below the entry: 400 -
    // 180 is 220.
    expectAt(node({T::kTagGameTwoEntry + T::kTagEntryWord}), 871, 220);
    EXPECT_TRUE(home()->touchEnabled());
    EXPECT_EQ(T::menuState, StateSecondMenu);
    wait(0.2);
    EXPECT_EQ(node({T::kTagStoryEntry + T::kTagEntryWord})->opacity(), 255);
    // The corner pieces made way.
    expectAt(node({T::kTagFlag}), 218, 890);
    expectAt(node({T::kTagParentButton}), 810, -197);
    expectAt(node({T::kTagSmoke2}), 975, -201);
}

// The story title of a second menu: a picture of the layer that no book holds.
const eng::Sprite* titleOf(eng::Node* layer, int story) {
    std::string frame = "pic" + std::to_string(story) + "_" + std::to_string(story) + ".png";
    for (auto& c : layer->children())
        if (auto* s = dynamic_cast<eng::Sprite*>(c.get()); s && s->frameName() == frame) return s;
    return nullptr;
}

TEST_F(Home, StateOneRebuildsTheSecondMenuAlreadyLaidOut) {
    using T = ChooseStoryLayer;
    // Both values of the flag must give the same menu, with touch open from the start and no
    // flight to wait for.
    for (bool flag : {true, false}) {  // the bool has no effect with State 1
        SCOPED_TRACE(flag);
        show(StateSecondMenu, flag, 3);
        EXPECT_TRUE(home()->touchEnabled());
        EXPECT_EQ(T::menuState, StateSecondMenu);
        EXPECT_EQ(home()->chosen(), 3);
        // While the per-frame scaling runs, a book's size follows its distance from the centre,
        // which would not leave the folded book at 0.3.
        EXPECT_FALSE(home()->isScheduled("adjustSpriteScale"));
        expectAt(book(3), 66, 701);
        EXPECT_FLOAT_EQ(book(3)->scale(), 0.3f);
        EXPECT_FALSE(node({3, T::kTagBookTitle})->visible());
        // Story 3 starts from {1236, 150, 512, 874}: its neighbours 2 and 4 move 300 outwards, and
        // book 1, already off screen at 1236, stays where it is.
        expectAt(book(2), -150, 410);
        expectAt(book(4), 1174, 410);
        expectAt(book(1), 1236, 410);
        const eng::Vec2 points[] = {{176, 400}, {527, 430}, {871, 400}};
        const char* pictures[] = {"botton1.png", "botton8.png", "botton9.png"};
        for (int j = 0; j < 3; ++j) {
            // The three entry tags must be consecutive, with the story first and then the two
            // games, since the loop reaches them as kTagStoryEntry + j.
            auto* entry = dynamic_cast<eng::Sprite*>(node({T::kTagStoryEntry + j}));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->frameName(), pictures[j]);
            expectAt(entry, points[j].x, points[j].y);
            EXPECT_FLOAT_EQ(entry->scale(), 1.0f);
            eng::Node* word = node({T::kTagStoryEntry + j + T::kTagEntryWord});
            expectAt(word, points[j].x, points[j].y - 180);
            EXPECT_EQ(word->opacity(), 255);
            EXPECT_EQ(word->zOrder(), 100);
        }
        const eng::Sprite* title = titleOf(home(), 3);
        ASSERT_NE(title, nullptr);
        expectAt(title, 240, 695);
        expectAt(node({T::kTagFlag}), 218, 890);
        expectAt(node({T::kTagBoxButton}), 93, -180);
        // The back button answers at once.
        tap(80, 670);
        // Covers the whole way back, which takes about 2.6 s, before the carousel's slots are
        // compared.
        wait(3);
        EXPECT_EQ(T::menuState, StateCarousel);
        expectXs(xs(), {1236, 150, 512, 874});
    }
}

TEST_F(Home, TheBackButtonFoldsTheMenuIntoTheBookAndTheCarouselReturns) {
    using T = ChooseStoryLayer;
    show(StateSecondMenu, true, 2);
    tap(80, 670);
    restartClock();
    EXPECT_FALSE(home()->touchEnabled());
    until(0.25);
    EXPECT_EQ(played("s-bounce.mp3"), 3);
    // The words go at once, while the entries are still flying back into the book; they are gone
    // by 1.05 s.
    EXPECT_EQ(node({T::kTagStoryEntry + T::kTagEntryWord}), nullptr);
    EXPECT_NE(node({T::kTagStoryEntry}), nullptr);
    until(1.05);
    EXPECT_EQ(node({T::kTagStoryEntry}), nullptr);
    EXPECT_EQ(node({T::kTagGameTwoEntry}), nullptr);
    until(1.85);  // the book is back in the middle: reappear
    expectAt(book(2), 512, 410);
    EXPECT_FLOAT_EQ(book(2)->scale(), 1.0f);
    EXPECT_TRUE(node({2, T::kTagBookTitle})->visible());
    // The layer's title is faded out and not removed, so titleOf() still finds it here.
    EXPECT_EQ(titleOf(home(), 2)->opacity(), 0);
    // chosen() is back to 0 before the carousel takes touches again; that opens only between 2.55
    // s and 2.65 s.
    EXPECT_EQ(home()->chosen(), 0);
    until(2.55);
    EXPECT_FALSE(home()->touchEnabled());
    until(2.65);  // the next book arrives: carousel again
    EXPECT_TRUE(home()->touchEnabled());
    EXPECT_EQ(T::menuState, StateCarousel);
    // Needed again from here on, since the books' size and shade follow the drag through it.
    EXPECT_TRUE(home()->isScheduled("adjustSpriteScale"));
    expectXs(xs(), {150, 512, 874, 1236});
    expectAt(node({T::kTagFlag}), 218, 640);
    expectAt(node({T::kTagParentButton}), 810, 53);
    EXPECT_EQ(played("s-story.mp3"), 1);
    // And it drags again.
    drag(700, 300, 670, 300, 0.1);
    wait(1);
    EXPECT_EQ(StoryApplication::story(), 3);
}

TEST_F(Home, PressingAnEntryAndSlidingAwayOpensNothing) {
    using T = ChooseStoryLayer;
    show(StateSecondMenu, true, 1);
    down(527, 430);
    // The press itself enlarges the entry to 1.1 and plays the sound. Opening waits for the
    // release, which is why sliding away can still cancel it.
    EXPECT_FLOAT_EQ(node({T::kTagGameOneEntry})->scale(), 1.1f);
    EXPECT_EQ(played("s-game.mp3"), 1);
    frames(2);
    move(600, 430);
    up(600, 430);
    frames(2);
    EXPECT_FLOAT_EQ(node({T::kTagGameOneEntry})->scale(), 1.0f);
    EXPECT_TRUE(clicks().empty());
    EXPECT_TRUE(events("scene").empty());
    // A cancelled press must not use up the permission to navigate, or the tap that follows would
    // open nothing.
    EXPECT_TRUE(home()->navigationAllowed());
    // A real tap still opens it.
    allowMisses = true;  // the game's own pictures are not this test's business
    tap(527, 430);
    EXPECT_EQ(clicks(), std::vector<std::string>{"hjhwGame_Monster:0"});
}

TEST_F(Home, EntriesSendTheirEventsAndOpenTheScreensThatExist) {
    allowMisses = true;  // the opened screens' pictures are theirs to check
    struct Case {
        int story;
        float x, y;
        const char* event;
        const char* opens;  // the layer after the tap
    } cases[] = {
        {1, 176, 400, "twoMenu_hjhw_Story", "One_hungryTiger"},
        {1, 527, 430, "hjhwGame_Monster", "OVMonsterScene"},
        {1, 871, 400, "hjhwGame_LadyBug", "OVLadyBugScene"},
        {2, 176, 400, "twoMenu_zsmu_Story", "ZSMS_one"},
        {2, 527, 430, "zsmsGame_Card", "OVCardScene"},
        {2, 871, 400, "zsmsGame_Bubble", "OVBubbleScene"},
        {3, 176, 400, "twoMenu_ybxz_Story", "ybxz_one"},
        {3, 527, 430, "ybxzGame_SeaFP", "OVFishCardScene"},
        {3, 871, 400, "ybxzGame_Cloud", "OVGame4CloudScene"},
        {4, 176, 400, "twoMenu_jdzw_Story", "ChooseStoryLayer"},
        {4, 527, 430, "jdzwGame_EatFish", "ChooseStoryLayer"},
        {4, 871, 400, "jdzwGame_Bee", "ChooseStoryLayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        show(StateSecondMenu, true, c.story);
        tap(c.x, c.y);
        // The event is there right after the tap, before the frames that let the new scene take
        // over.
        EXPECT_EQ(clicks(), std::vector<std::string>{std::string(c.event) + ":0"});
        frames(2);
        EXPECT_EQ(layerName(), c.opens);
    }
}

TEST_F(Home, AfterOneEntryTheOthersAreDeadButTheBackButtonWorks) {
    // Story 4 suits this test because its entries leave the home layer in place, so the later taps
    // meet the same menu.
    show(StateSecondMenu, true, 4);
    tap(176, 400);
    tap(527, 430);
    tap(871, 400);
    EXPECT_EQ(clicks(), std::vector<std::string>{"twoMenu_jdzw_Story:0"});
    // The first accepted entry withdraws the permission, and the other entries look at it. The
    // back button folds the menu regardless.
    EXPECT_FALSE(home()->navigationAllowed());
    EXPECT_FLOAT_EQ(node({ChooseStoryLayer::kTagGameOneEntry})->scale(), 1.0f);
    tap(80, 670);
    wait(3);
    EXPECT_EQ(ChooseStoryLayer::menuState, StateCarousel);
    expectXs(xs(), {874, 1236, 150, 512});
}

TEST_F(Home, TappingTheCentredFrogBookAsksJavaInsteadOfOpeningAMenu) {
    show(StateCarousel, false, 4);
    tap(512, 400);
    // Past 1.5 s, when an opening menu would have put out its entries, so their absence means that
    // none is opening.
    wait(2);
    EXPECT_EQ(java.callsOf("sendMSG_toNetWeixing").size(), 1u);
    EXPECT_EQ(node({ChooseStoryLayer::kTagStoryEntry}), nullptr);
    EXPECT_EQ(ChooseStoryLayer::menuState, StateCarousel);
    EXPECT_TRUE(home()->touchEnabled());
}

// ---- corner buttons, entrance, back key

TEST_F(Home, TwoQuickTapsOnACornerButtonGiveOneEventAndOneSceneChange) {
    allowMisses = true;
    struct Case {
        float x, y;
        const char* event;
        const char* opens;
    } cases[] = {
        {810, 53, "mainPage-ClickParentRead", "OVParentReadScene"},
        {93, 70, "mainPage-ClickCollection", "OVCanvasScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        show(StateCarousel, false);
        down(c.x, c.y);
        // The box button is the one left of the centre, so x alone tells which button the case
        // presses.
        EXPECT_FLOAT_EQ(home()
                            ->childByTag(c.x < 512 ? ChooseStoryLayer::kTagBoxButton
                                                   : ChooseStoryLayer::kTagParentButton)
                            ->scale(),
                        1.1f);
        EXPECT_EQ(played("c-dianji.mp3"), 1);
        // The second press and release follow with no wait between, so both taps reach the button
        // of the old layer.
        up(c.x, c.y);
        down(c.x, c.y);
        up(c.x, c.y);
        EXPECT_EQ(clicks(), std::vector<std::string>{std::string(c.event) + ":0"});
        EXPECT_EQ(events("scene").size(), 1u);
        EXPECT_EQ(events("music-stop").size(), 1u);
        frames(2);
        EXPECT_EQ(layerName(), c.opens);
        // Asked again after the frames, in case the second tap had only queued a scene change.
        EXPECT_EQ(events("scene").size(), 1u);
    }
}

TEST_F(Home, TheBoxButtonLogsBeforeItsEvent) {
    allowMisses = true;
    show(StateCarousel, false);
    tap(93, 70);
    // A copy, so both iterators below point into one vector that doesn't change, and their
    // distances can be compared.
    auto all = eng::Trace::shared().events();
    auto box = std::find_if(all.begin(), all.end(),
                            [](auto& e) { return e.ev == "log" && e.str("text") == "box"; });
    auto click = std::find_if(all.begin(), all.end(), [](auto& e) {
        return e.ev == "analytics" && e.str("id") == "mainPage-ClickCollection";
    });
    // Both events must be found first: with end() for the click, the order check would pass
    // without meaning anything.
    ASSERT_NE(box, all.end());
    ASSERT_NE(click, all.end());
    EXPECT_LT(box - all.begin(), click - all.begin());
}

TEST_F(Home, TheLaunchEntranceAndTheQuietReturn) {
    using T = ChooseStoryLayer;
    // With the entrance: the corner buttons pop up and touch waits 1.2 s.
    app->currentStory = 0;
    // Started with run() and not show(), which would clear the music and the bounce sounds this
    // test counts.
    run(T::sceneWithSate(StateCarousel, true));
    EXPECT_FLOAT_EQ(node({T::kTagBoxButton})->scale(), 0.0f);
    EXPECT_FLOAT_EQ(node({T::kTagParentButton})->scale(), 0.0f);
    EXPECT_FALSE(home()->touchEnabled());
    auto music = events("music");
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].str("file"), "s-bgmusic.mp3");
    EXPECT_TRUE(music[0].fields["loop"].asBool());
    // The checks at 1.15 s and 1.25 s stand on either side of the 1.2 s wait.
    wait(1.15);
    EXPECT_FALSE(home()->touchEnabled());
    EXPECT_EQ(played("s-bounce.mp3"), 3);  // on entering, at 0.3 s and at 0.8 s
    wait(0.1);
    EXPECT_TRUE(home()->touchEnabled());
    wait(0.2);
    EXPECT_FLOAT_EQ(node({T::kTagBoxButton})->scale(), 1.0f);
    EXPECT_FLOAT_EQ(node({T::kTagParentButton})->scale(), 1.0f);

    // Back from the canvas or the guide: no entrance, touch at once.
    show(StateCarousel, false);
    EXPECT_TRUE(home()->touchEnabled());
    EXPECT_FLOAT_EQ(node({T::kTagBoxButton})->scale(), 1.0f);
    wait(1);
    EXPECT_EQ(played("s-bounce.mp3"), 0);  // its one bounce was before the trace was cleared
}

TEST_F(Home, TheBackKeyAsksJavaToConfirmClosing) {
    for (State s : {StateCarousel, StateSecondMenu}) {
        show(s, false, 1);
        back();
        // The count grows to 2 in the second round because show() clears the trace but not the
        // recorded Java calls. Each menu state adds one call.
        EXPECT_EQ(java.callsOf("sendMSG_ColoseAPPDialog").size(), s == StateCarousel ? 1u : 2u);
    }
}

// ---- ambient

TEST_F(Home, StarsBlinkAtTheNinePointsEveryOneAndAHalfSeconds) {
    // The halves are exact in a float and the star is set to a point, not moved there, so the
    // positions can be compared with ==.
    const std::vector<eng::Vec2> points = {{739, 589.5}, {848, 609.5}, {811, 543.5},
                                           {461, 687.5}, {487, 641.5}, {424, 623.5},
                                           {712, 720.5}, {908, 739.5}, {956, 665.5}};
    show(StateCarousel, false);
    eng::Node* star = node({ChooseStoryLayer::kTagStar});
    EXPECT_EQ(star->opacity(), 0);
    int moves = 0;
    eng::Vec2 last = star->position();
    for (int i = 1; i <= 12; ++i) {
        until(1.5 * i + 0.05);
        eng::Vec2 p = star->position();
        EXPECT_TRUE(std::any_of(points.begin(), points.end(),
                                [&](eng::Vec2 q) { return q.x == p.x && q.y == p.y; }))
            << p.x << "," << p.y;
        // Counts the blinks that changed the place. The same point may come twice running, so 8
        // changes in 12 blinks are enough.
        moves += !(p.x == last.x && p.y == last.y);
        last = p;
        EXPECT_GT(star->opacity(), 0);  // fading in
        until(1.5 * i + 0.65);
        EXPECT_EQ(star->opacity(), 0);  // out again before the next
    }
    EXPECT_GE(moves, 8);
}

TEST_F(Home, CloudsDriftInAtTheirHeightsAndBobWhenTapped) {
    using T = ChooseStoryLayer;
    show(StateCarousel, false);
    struct Band {
        int tag;
        float low, high;
    } bands[] = {{T::kTagCloud1, 610, 710}, {T::kTagCloud2, 450, 530}, {T::kTagCloud3, 300, 400}};
    for (const Band& b : bands) {
        eng::Node* c = node({b.tag});
        // The tolerance covers the drift during the frame that show() has stepped.
        EXPECT_NEAR(c->position().x, 1224, 2);
        EXPECT_GE(c->position().y, b.low);
        EXPECT_LT(c->position().y, b.high);
    }
    until(10);  // cloud 1 is a third of its way: x 724
    eng::Node* c1 = node({T::kTagCloud1});
    EXPECT_NEAR(c1->position().x, 724, 1);
    // Cloud 1 covers 1500 in 30 s, so after 10 s it has gone 500. Cloud 2 needs 40 s and has been
    // moving for 5 of the 10 s: 1500 * 5 / 40 is 187.5, which puts it at 1036.5.
    EXPECT_NEAR(node({T::kTagCloud2})->position().x, 1224 - 1500.0f * 5 / 40, 1);
    // The tap goes to where the cloud is now, since it keeps drifting.
    tap(c1->position().x, c1->position().y);
    EXPECT_EQ(played("s-cloud.mp3"), 1);
    wait(0.08);
    EXPECT_GT(c1->scale(), 1.05f);
    wait(0.2);
    EXPECT_FLOAT_EQ(c1->scale(), 1.0f);
    until(30.05);  // the first pass is over: back at the right, at a new height
    // The restart place varies, so x may lie 60 to either side of 1324; the height must fall in
    // the same band as at the start.
    EXPECT_NEAR(c1->position().x, 1324, 60);
    EXPECT_GE(c1->position().y, 610);
    EXPECT_LT(c1->position().y, 710);
}

// ---- teardown

TEST_F(Home, LeavingEndsThePageViewAndUnloadsTheAtlas) {
    show(StateCarousel, false);
    EXPECT_TRUE(eng::SpriteFrameCache::shared().hasAtlas("chooseLayerPics.plist"));
    // An empty scene loads nothing of its own, so whatever remains afterwards was left by the home
    // layer.
    eng::Director::shared().replaceScene(eng::Scene::create());
    frames(1);
    // Only the view's end is listed, as show() cleared the trace after the layer had entered.
    EXPECT_EQ(analytics(), std::vector<std::string>{"ChooseStoryLayer:2"});
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("chooseLayerPics.plist"));
    // No instance may survive its scene; an action or callback still holding a reference would
    // show up here.
    EXPECT_EQ(eng::objects::live<ChooseStoryLayer>(), 0);
    EXPECT_FALSE(eng::TextureCache::shared().contains("animal1bg.jpg"));
}

}  // namespace
