/*
 * Plays the card matching game through simulated taps and waits, and compares positions, frames,
 * sounds and saved brushes with a table of three levels. The tests find everything by tag: the two
 * words of character k are 20 + k and 60 + k, and a dealt word w has its card back at 700 + w and
 * its face at 800 + w. Those card tags are set by a deal, so a test first lets a deal land, then
 * asks dealt() for the words in slot order and turns cards by word. Waits add up from the last
 * tap, so changing one shifts the later checks of that test.
 */
#include <algorithm>
#include <map>
#include <set>

#include "GameTest.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "games/OVCardScene.h"

namespace {

// Expected layout and timing of one level. The slots are listed in the order dealt() returns the
// words, so slots[i] belongs to the i-th dealt word. There is one board for each pair, which makes
// boards half as long as slots.
struct LevelCase {
    const char* name;
    int code;
    eng::Vec2 button[2];  // a point inside each of its two rectangles
    std::vector<eng::Vec2> slots;
    std::vector<eng::Vec2> boards;
    const char* mark;
    // Seconds from the button press until the last card has landed. The tests check just before
    // and just after it, so it has to be right to within 0.05 s.
    double dealTime;
    // Boards that must be cleared in a row before the brush is given; choosing a level starts this
    // count again at 0.
    int dealsToWin;
    int brush;
};
// The order matters, since tests pick levels by index: 0 is the low level that the scene deals by
// itself, 2 is the high one that needs just two deals.
const LevelCase kLevels[] = {
    {"low",
     50,
     {{905, 744}, {949, 753}},
     {{170, 450}, {396, 450}, {622, 450}, {848, 450}},
     {{297, 63}, {585, 63}},
     "select0002.png",
     0.49,
     3,
     17},
    {"middle",
     51,
     {{934, 690}, {965, 714}},
     {{278, 556}, {504, 556}, {730, 556}, {278, 264}, {504, 264}, {730, 264}},
     {{260, 63}, {462, 63}, {665, 63}},
     "select0003.png",
     0.73,
     3,
     1},
    {"high",
     52,
     {{997, 656}, {1009, 701}},
     {{158, 556},
      {345, 556},
      {531, 556},
      {718, 556},
      {158, 264},
      {345, 264},
      {531, 264},
      {718, 264}},
     {{176, 63}, {346, 63}, {517, 63}, {688, 63}},
     "select0004.png",
     0.97,
     2,
     16},
};

// Adds what is particular to this game to the shared card table fixture: how to pick two equal or
// two different cards from a random deal, and how long a cleared deal takes to settle.
class CardTest : public CardTableTest<OVCardScene> {
  protected:
    // Two slots showing the same character, and two showing different ones.
    std::pair<int, int> pair() const {
        // The first dealt word may come from either half. If it is 23, character 3 equals 23 - 20,
        // so the partner is 23 + 40 = 63; if it is 63, the test fails and the partner is 63 - 40 =
        // 23.
        auto w = dealt();
        return {w[0], OVCardScene::characterOf(w[0]) == w[0] - 20 ? w[0] + 40 : w[0] - 40};
    }
    std::pair<int, int> mismatch() const {
        auto w = dealt();
        for (int x : w)
            if (OVCardScene::characterOf(x) != OVCardScene::characterOf(w[0])) return {w[0], x};
        // Reached when the deal holds a single character or has not landed with two; callers check
        // for -1 before they tap.
        return {-1, -1};
    }
    // A found pair keeps picking shut until its words land, which is over by 2.25 s, so 2.3 s lets
    // the next pair be turned. Tests that wait for the following deal subtract this 2.3 from its 3
    // s.
    void clearDeal() { CardTableTest::clearDeal(2.3); }
    // Presses inside the first rectangle only; the second one is covered by the layout test.
    void chooseLevel(const LevelCase& l) { CardTableTest::chooseLevel(l.button[0], l.dealTime); }
};

}  // namespace

// Checks the scene before, during and after its opening: parked cards with neutral tags, the
// talking lion, then the automatic deal, which starts at 3 s and has landed by 3.49 s.
TEST_F(CardTest, BuildsTheTableAndDealsTheLowLevelAfterThreeSeconds) {
    OVCardScene* g = game();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tag(), 10);
    expectOpened("OVCardScene", "game8-bgmusic.mp3", {"game1-tavi.mp3"}, false);
    EXPECT_EQ(g->levelMark->frameName(), "select0002.png");
    EXPECT_EQ(g->mascot->tag(), 999);
    EXPECT_TRUE(g->mascot->flipX());
    EXPECT_EQ(g->mascot->position(), eng::Vec2(910, 161));
    ASSERT_EQ(g->closedCards.size(), 8u);
    ASSERT_EQ(g->cardFaces.size(), 8u);
    // Until a deal gives them a word, the backs share tag 700 and the faces share 800, so no card
    // can be looked up by word yet.
    for (auto& b : g->closedCards) EXPECT_EQ(b->tag(), 700);
    for (auto& f : g->cardFaces) EXPECT_EQ(f->tag(), 800);
    for (int k = 0; k < 8; ++k)
        for (int tag : {20 + k, 60 + k}) {
            eng::Sprite* w = sprite(tag);
            ASSERT_TRUE(w) << tag;
            char name[32];
            std::snprintf(name, sizeof name, "game8word%04d.png", k + 1);
            EXPECT_EQ(w->frameName(), name);
            // A horizontal scale of 0 makes the word invisible; turning a card opens it out from
            // this edge-on state.
            EXPECT_EQ(w->scaleX(), 0);
            EXPECT_EQ(w->zOrder(), 25);
        }
    // A tap on the empty table before the deal does nothing.
    tap(170, 450);
    EXPECT_EQ(count("game8-dianji.mp3"), 0);
    wait(3.3);  // the lion talks for 3.3 s, then idles
    EXPECT_EQ(g->mascot->frameName(), "lion0026.png");

    // Brings the clock to 3.8 s, past the 3 s delay plus the low level's 0.49 s of dealing.
    wait(0.5);
    auto w = dealt();
    ASSERT_EQ(w.size(), 4u);
    std::map<int, int> copies;
    for (size_t i = 0; i < w.size(); ++i) {
        ++copies[OVCardScene::characterOf(w[i])];
        EXPECT_EQ(sprite(700 + w[i])->position(), kLevels[0].slots[i]);
        EXPECT_EQ(sprite(800 + w[i])->position(), kLevels[0].slots[i]);
        EXPECT_EQ(sprite(w[i])->position(), kLevels[0].slots[i]);
    }
    // Four cards must form two characters with two copies each; the count alone would also accept
    // three of one and one of another, hence the check on every entry.
    EXPECT_EQ(copies.size(), 2u);
    for (auto [k, n] : copies) EXPECT_EQ(n, 2) << k;
    EXPECT_EQ(node({200})->position(), eng::Vec2(297, 63));
    EXPECT_EQ(node({201})->position(), eng::Vec2(585, 63));
    // The low level uses two boards, so the third stays parked outside the table.
    EXPECT_EQ(node({202})->position(), eng::Vec2(-200, -200));
}

// Presses a level button at 1 s, in the middle of the 3.3 s speech, to show that the lion still
// ends up idling instead of staying in the speech frames.
TEST_F(CardTest, ALevelChosenWhileTheLionTalksLetsItIdle) {
    wait(1);
    tap(kLevels[1].button[0].x, kLevels[1].button[0].y);
    wait(3);
    std::set<std::string> seen;
    // Forty samples 0.3 s apart cover 12 s of animation, enough to see the idle frame below and to
    // notice a talking frame that keeps coming back.
    for (int i = 0; i < 40; ++i) {
        seen.insert(game()->mascot->frameName());
        wait(0.3);
    }
    for (const char* talking : {"lion0022.png", "lion0023.png", "lion0024.png", "lion0025.png"})
        EXPECT_FALSE(seen.count(talking)) << talking;
    EXPECT_TRUE(seen.count("lion0011.png"));
}

// Goes through both rectangles of each level on one scene, so every deal also has to clean up
// after the previous one, whatever its size.
TEST_F(CardTest, EachLevelButtonDealsItsLayout) {
    for (const LevelCase& l : kLevels) {
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(std::string(l.name) + " rectangle " + std::to_string(r));
            // The sound count below is for one press, so the trace of the earlier presses has to
            // go first.
            clearTrace();
            tap(l.button[r].x, l.button[r].y);
            EXPECT_EQ(count("game8-xuanguan.mp3"), 1);
            EXPECT_EQ(game()->levelCode, l.code);
            EXPECT_FALSE(game()->levelButtonsOpen);
            // The buttons wait until the last card has landed.
            wait(l.dealTime - 0.05);
            EXPECT_FALSE(game()->levelButtonsOpen);
            wait(0.1);
            EXPECT_TRUE(game()->levelButtonsOpen);
            auto w = dealt();
            ASSERT_EQ(w.size(), l.slots.size());
            for (size_t i = 0; i < w.size(); ++i) {
                EXPECT_EQ(sprite(700 + w[i])->position(), l.slots[i]) << i;
                EXPECT_EQ(sprite(800 + w[i])->position(), l.slots[i]) << i;
            }
            for (int b = 0; b < 4; ++b)
                EXPECT_EQ(node({200 + b})->position(), size_t(b) < l.boards.size()
                                                           ? l.boards[size_t(b)]
                                                           : eng::Vec2(-200, -200));
            EXPECT_EQ(game()->levelMark->frameName(), l.mark);
            // Undealt backs wait off the table.
            int away = 0;
            for (auto& c : game()->closedCards) away += c->position() == eng::Vec2(-300, -300);
            // There are eight backs in total, so the middle level's six slots leave two parked and
            // the high level's eight leave none.
            EXPECT_EQ(away, 8 - int(l.slots.size()));
        }
    }
    // The first low deal of the start was cancelled by the first press.
    EXPECT_EQ(game()->levelCode, 52);
    // After a bigger deal, a card shows its own face, not one left off the table.
    chooseLevel(kLevels[0]);
    int w = dealt()[0];
    turnWord(w);
    wait(0.55);
    // Searches the whole list instead of looking up one tag, so a leftover face that still carries
    // this word's tag from the eight-card deal would be caught as well.
    for (auto& f : game()->cardFaces)
        if (f->tag() == 800 + w) {
            EXPECT_EQ(f->position(), kLevels[0].slots[0]);
            EXPECT_FLOAT_EQ(f->scaleX(), 1);
        }
}

// Follows one found pair along its timeline, counted from the second tap. The tap sound shows
// whether a card accepted a tap: its count grows when a card turns and stays put when the tap is
// ignored.
TEST_F(CardTest, AMatchedPairSpinsOffAndFliesToTheBoardAndNoThirdCardTurnsMeanwhile) {
    wait(3.6);
    auto [a, b] = pair();
    int k = OVCardScene::characterOf(a);
    clearTrace();
    turnWord(a);
    EXPECT_EQ(effects(),
              (std::vector<std::string>{"game8-dianji.mp3", game()->wordVoices[size_t(k)]}));
    // A pick is remembered by character, not by word: for word 63 this is 703, the same value its
    // partner 23 gives, which lets two picks be compared directly.
    EXPECT_EQ(game()->firstPick, 700 + k);
    wait(0.5);
    EXPECT_FLOAT_EQ(sprite(700 + a)->scaleX(), 0);
    EXPECT_FLOAT_EQ(sprite(800 + a)->scaleX(), 1);
    EXPECT_FLOAT_EQ(sprite(a)->scale(), 0.8f);
    // Tapping the face-up card again does nothing.
    turnWord(a);
    EXPECT_EQ(count("game8-dianji.mp3"), 1);

    turnWord(b);
    EXPECT_EQ(game()->pairsFound, 1);
    // Once the pair is judged, both picks go back to their resting values, 888 and 999. These
    // differ from each other and from 700 to 707, the values a card can give.
    EXPECT_EQ(game()->firstPick, 888);
    EXPECT_EQ(game()->secondPick, 999);
    EXPECT_EQ(game()->matchedCards.size(), 2u);
    EXPECT_EQ(count("game8-right.mp3"), 1);
    wait(0.35);
    EXPECT_EQ(countPrefix("tavi-right"), 1);
    // The other two cards cannot be turned until the words have landed.
    int other = -1;
    // The low deal has just two characters, so a word that is not k belongs to the pair still
    // lying face down.
    for (int w : dealt())
        if (OVCardScene::characterOf(w) != k) other = w;
    turnWord(other);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(1.2);  // 1.55 s: the faces spin away, the words are on their way
    EXPECT_LT(sprite(800 + a)->scaleX(), 1);
    turnWord(other);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(0.7);  // 2.25 s
    // Both words of the pair land on the same spot, the first board, because this is the first
    // pair of the deal.
    for (int w : {a, b}) {
        EXPECT_EQ(sprite(w)->position(), eng::Vec2(297, 63));
        EXPECT_FLOAT_EQ(sprite(w)->scale(), 0.6f);
        EXPECT_FLOAT_EQ(sprite(800 + w)->scaleX(), 0);
    }
    turnWord(other);
    EXPECT_EQ(count("game8-dianji.mp3"), 3);
}

// Follows a wrong pair from the second tap: wrong sound, the lion's reaction, the cards turning
// back, and picking open again between 1.6 and 1.7 s.
TEST_F(CardTest, TwoDifferentCardsTurnBackAndPickingReopensAfterOnePointSixFive) {
    wait(3.6);
    auto [a, b] = mismatch();
    ASSERT_NE(b, -1);
    clearTrace();
    turnWord(a);
    turnWord(b);
    EXPECT_EQ(game()->pairsFound, 0);
    // The card lists are whole again as soon as the pair is judged, although both faces still show
    // for more than a second. A full closedCards list therefore does not mean that a card may be
    // picked.
    EXPECT_TRUE(game()->openCards.empty());
    EXPECT_EQ(game()->closedCards.size(), 8u);
    wait(0.5);
    EXPECT_EQ(count("game8-wrong.mp3"), 1);
    wait(0.5);
    EXPECT_EQ(countPrefix("tavi-wrong"), 1);
    EXPECT_EQ(game()->mascot->frameName().substr(0, 4), "lion");
    // Still open: a third card does not turn.
    int third = -1;
    for (int w : dealt())
        if (w != a && w != b) third = w;
    turnWord(third);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(0.6);  // 1.6 s: the cards are turning back
    turnWord(third);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(0.1);  // 1.7 s: faces down, picking open again
    EXPECT_FLOAT_EQ(sprite(800 + a)->scaleX(), 0);
    EXPECT_FLOAT_EQ(sprite(a)->scaleX(), 0);
    // All three flags have to be back: the two picks and the judging are held shut separately, and
    // one left false would block the rest of the deal.
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond && game()->canJudge);
    wait(0.25);
    EXPECT_FLOAT_EQ(sprite(700 + a)->scale(), 1);
    EXPECT_FLOAT_EQ(sprite(700 + b)->scale(), 1);
    // Both can be turned again.
    turnWord(a);
    EXPECT_EQ(count("game8-dianji.mp3"), 3);
}

// Wins the levels one after another on the same scene, so winning and closing the reward must
// leave the game ready for another level with its count of won deals starting afresh.
TEST_F(CardTest, EachLevelIsWonAfterItsDealsAndGivesItsBrush) {
    for (const LevelCase& l : kLevels) {
        SCOPED_TRACE(l.name);
        chooseLevel(l);
        for (int deal = 0; deal < l.dealsToWin; ++deal) {
            clearDeal();
            EXPECT_EQ(game()->dealsWon, deal + 1);
            if (deal + 1 < l.dealsToWin) {
                // The cleared board stays until the next deal after 3 s.
                EXPECT_NE(node({200})->position(), eng::Vec2(-200, -200));
                // The last pair was found 2.3 s ago, so 0.7 s of the 3 s pause is left. For the
                // low level the wait is 0.7 + 0.49 + 0.05 = 1.24 s, just after the cards have
                // landed.
                wait(3.0 - 2.3 + l.dealTime + 0.05);
                EXPECT_EQ(game()->pairsFound, 0);
            }
        }
        // Now 2.8 s after the last pair: the closing voice has been heard but the reward, due at 3
        // s, must not be up yet. The next 0.3 s passes that point.
        wait(0.5);
        EXPECT_EQ(countPrefix("taviend-"), 1);
        EXPECT_FALSE(scene()->childByTag(OVNewBrushScene::kTag));
        wait(0.3);
        auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
        ASSERT_TRUE(reward);
        EXPECT_EQ(reward->awardedBrush, l.brush);
        EXPECT_EQ(reward->rewardGameCode, 7);
        // Reads the settings again before the check, so the brush must have been saved and not
        // just marked in memory.
        eng::Settings::shared().reload();
        EXPECT_TRUE(BrushStore::isUnlocked(l.brush));
        // Its back-to-game button lifts the overlay off this game.
        wait(4.5);
        tap(606, 384);
        EXPECT_FALSE(scene()->childByTag(OVNewBrushScene::kTag));
        EXPECT_EQ(layerAs<OVCardScene>(), game());
        clearTrace();
    }
}

// Clearing a board leaves something waiting for the 3 s mark, either the next deal or the reward.
// A level button has to drop it, or it would break into the newly chosen level.
TEST_F(CardTest, ALevelButtonCancelsTheWaitingDealOrReward) {
    const LevelCase& high = kLevels[2];
    chooseLevel(high);
    clearDeal();  // first deal of two cleared: the next comes after 3 s
    tap(kLevels[0].button[1].x, kLevels[0].button[1].y);
    EXPECT_EQ(game()->dealsWon, 0);
    // Goes well past the moment the cancelled high deal was due, 0.7 s after the tap; a surviving
    // one would show as code 52 and eight cards.
    wait(4);
    EXPECT_EQ(game()->levelCode, 50);
    EXPECT_EQ(dealt().size(), 4u);

    chooseLevel(high);
    clearDeal();
    wait(3.0 - 2.3 + high.dealTime + 0.05);
    clearDeal();  // the high level is won: the reward comes after 3 s
    EXPECT_EQ(game()->dealsWon, 2);
    tap(high.button[0].x, high.button[0].y);
    wait(5);
    EXPECT_FALSE(scene()->childByTag(OVNewBrushScene::kTag));
    EXPECT_EQ(dealt().size(), 8u);
    EXPECT_EQ(game()->dealsWon, 0);
}

// Leaving the scene must free its atlases and close its page view. The check that the atlas is
// loaded first gives the later check its meaning.
TEST_F(CardTest, LeavingReleasesTheAtlasesAndEndsThePageView) {
    wait(4);
    EXPECT_TRUE(eng::SpriteFrameCache::shared().hasAtlas("game8FPImages.plist"));
    eng::Director::shared().replaceScene(eng::Scene::create());
    // The new scene takes over as the director steps, so the old one is not torn down until frames
    // have run.
    frames(2);
    for (const char* atlas : {"game8FPImages.plist", "game1LadyBugImage.plist"})
        EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas(atlas)) << atlas;
    auto a = analytics();
    EXPECT_NE(std::find(a.begin(), a.end(), "OVCardScene:2"), a.end());
}
