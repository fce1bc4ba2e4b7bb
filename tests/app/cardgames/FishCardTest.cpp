/*
 * Plays the sea version of the card game, where animals take the place of card backs, and checks
 * layouts, timing, sounds and rewards for three levels. Words, animals and faces are tied together
 * by tag as w, 700 + w and 800 + w, with w being 20 + k or 60 + k for character k, and the animals
 * get these tags when they are dealt. Each test waits for or requests a deal, reads the words from
 * dealt() and turns them. Unlike the words and characters, the kind of animal follows a fixed
 * cycle from deal to deal, which one test walks through in order.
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
#include "games/OVFishCardScene.h"

namespace {

// Expected layout and timing of one level. Entry i of animals and of words belongs to the i-th
// dealt word; the word sits a little below its animal, so the two need separate lists.
struct SeaLevel {
    const char* name;
    int code;
    eng::Vec2 button;  // inside one of its rectangles
    std::vector<eng::Vec2> animals;
    std::vector<eng::Vec2> words;
    // Seconds until the last animal of a deal has landed, counted from the start of the deal.
    double dealTime;
    int dealsToWin;
    int brush;
};
// Tests use the index as well as the values: entry 0 is the level dealt automatically at the
// start, and the cycle test steps through the entries with d % 3.
const SeaLevel kLevels[] = {
    {"low",
     50,
     {905, 744},
     {{320, 546}, {681, 546}, {320, 354}, {681, 354}},
     {{316, 504}, {676, 504}, {316, 312}, {676, 312}},
     0.47,
     3,
     3},
    {"middle",
     51,
     {965, 714},
     {{260, 546}, {492, 546}, {726, 546}, {260, 354}, {492, 354}, {726, 354}},
     {{254, 504}, {485, 504}, {720, 504}, {254, 312}, {485, 312}, {720, 312}},
     0.7,
     3,
     19},
    {"high",
     52,
     {997, 656},
     {{181, 560},
      {400, 560},
      {623, 560},
      {843, 560},
      {181, 370},
      {400, 370},
      {623, 370},
      {843, 370}},
     {{177, 518},
      {395, 518},
      {619, 518},
      {840, 518},
      {177, 328},
      {395, 328},
      {619, 328},
      {840, 328}},
     1.0,
     2,
     2},
};

// Shared card table fixture with this game's timing and a way to find a card that does not match a
// given one.
class FishCardTest : public CardTableTest<OVFishCardScene> {
  protected:
    // Gives the first dealt word with another character than w, or -1 if there is none. The
    // characters are compared, not the tags, because 21 and 61 are different words of the same
    // character.
    int other(int w) const {
        for (int x : dealt())
            if (OVFishCardScene::characterOf(x) != OVFishCardScene::characterOf(w)) return x;
        return -1;
    }
    // Longer than in a plain card table because a found pair keeps picking shut for about 3 s
    // here; with a shorter time the next pair's taps would be ignored.
    void clearDeal() { CardTableTest::clearDeal(3.1); }
    void chooseLevel(const SeaLevel& l) { CardTableTest::chooseLevel(l.button, l.dealTime); }
};

}  // namespace

// Checks the parked state first, then the automatic low deal, which starts at 3 s and has landed
// by 3.47 s.
TEST_F(FishCardTest, BuildsTheSeaFloorAndDealsTheLowLevelAfterThreeSeconds) {
    OVFishCardScene* g = game();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tag(), 10);
    expectOpened("OVFishCardScene", "game7-bgmusic.mp3", {"game1-tavi.mp3"}, false);
    EXPECT_FLOAT_EQ(g->mascot->scale(), 0.55f);
    EXPECT_EQ(g->mascot->position(), eng::Vec2(900, 92));
    EXPECT_EQ(g->levelMark->zOrder(), 20);
    for (auto& a : g->closedCards) {
        // Tag 600 marks an animal that no deal has used yet; after a deal it carries 700 plus its
        // word.
        EXPECT_EQ(a->tag(), 600);
        EXPECT_EQ(a->zOrder(), 13);
    }
    // Five characters with two words each. Both words share a picture, so for k = 2 the tags 22
    // and 62 both show game7_word003.png.
    for (int k = 0; k < 5; ++k)
        for (int tag : {20 + k, 60 + k}) {
            char name[32];
            std::snprintf(name, sizeof name, "game7_word%03d.png", k + 1);
            ASSERT_TRUE(sprite(tag)) << tag;
            EXPECT_EQ(sprite(tag)->frameName(), name);
            EXPECT_EQ(sprite(tag)->scaleX(), 0);
        }
    // Before the first deal the animals wait off the sea floor: nothing turns.
    for (auto& a : g->closedCards) {
        eng::Vec2 p = a->position();
        tap(p.x, p.y);
    }
    tap(320, 546);
    EXPECT_EQ(count("game8-dianji.mp3"), 0);

    wait(3.0 + 0.5);
    auto w = dealt();
    ASSERT_EQ(w.size(), 4u);
    std::set<int> characters;
    for (size_t i = 0; i < w.size(); ++i) {
        characters.insert(OVFishCardScene::characterOf(w[i]));
        EXPECT_EQ(sprite(700 + w[i])->position(), kLevels[0].animals[i]);
        EXPECT_FLOAT_EQ(sprite(700 + w[i])->scale(), 1);
        EXPECT_EQ(sprite(800 + w[i])->position(), kLevels[0].animals[i]);
        EXPECT_EQ(sprite(w[i])->position(), kLevels[0].words[i]);
    }
    // Four animals carry two characters, so each character is there as a pair.
    EXPECT_EQ(characters.size(), 2u);
    EXPECT_EQ(node({200})->position(), eng::Vec2(297, 63));
    EXPECT_EQ(node({202})->position(), eng::Vec2(-200, -200));
}

// The kind of animal depends on how many deals there have been, not on the level. Six deals over
// changing levels run through all five kinds, and the sixth comes back to the first.
TEST_F(FishCardTest, ConsecutiveDealsCycleTheAnimalKindsWhateverTheLevel) {
    const char* rest[] = {"game7_bang", "game7_pangxie", "game7_haixing2",
                          "game7_yu",   "game7_zhangyu", "game7_bang"};
    // The face can differ from the resting picture: the third kind rests as game7_haixing2 but
    // turns over to game7_haixing1.png.
    const char* faces[] = {"game7_bang.png", "game7_pangxie.png", "game7_haixing1.png",
                           "game7_yu.png",   "game7_zhangyu.png", "game7_bang.png"};
    for (int d = 0; d < 6; ++d) {
        const SeaLevel& l = kLevels[d % 3];
        SCOPED_TRACE(std::string(l.name) + " deal " + std::to_string(d));
        chooseLevel(l);
        // Also shows that the automatic first deal was cancelled by the first button press, since
        // an extra deal would push this count, and with it the cycle, one ahead.
        EXPECT_EQ(game()->dealCount, d + 1);
        auto w = dealt();
        ASSERT_EQ(w.size(), l.animals.size());
        std::set<int> characters;
        for (size_t i = 0; i < w.size(); ++i) {
            characters.insert(OVFishCardScene::characterOf(w[i]));
            EXPECT_EQ(sprite(700 + w[i])->position(), l.animals[i]);
            EXPECT_EQ(sprite(w[i])->position(), l.words[i]);
        }
        // Each character must appear twice, so the middle level's six animals hold three
        // characters.
        EXPECT_EQ(characters.size(), l.animals.size() / 2);
        wait(1.0);
        eng::Sprite* animal = sprite(700 + w[0]);
        // Compares the beginning of the name, because a resting animal may be showing any frame of
        // its animation.
        EXPECT_EQ(animal->frameName().rfind(rest[d], 0), 0u) << animal->frameName();
        if (d == 2) {
            EXPECT_NE(animal->rotation(), 0);  // the starfish rocks
        }
        turnWord(w[0]);
        EXPECT_EQ(sprite(800 + w[0])->frameName(), faces[d]);
        wait(0.45);
        EXPECT_FLOAT_EQ(sprite(800 + w[0])->scale(), 1);
        EXPECT_FLOAT_EQ(sprite(w[0])->scale(), 1);
    }
}

// Follows a found pair from the second tap: the faces gather by 1.75 s, are hidden by 2.75 s, and
// the words have landed and picking is open by 3.05 s.
TEST_F(FishCardTest, AFoundPairGathersOnItsBAnimalAndPickingReopensAfterThreeSeconds) {
    wait(3.6);
    int a = dealt()[0];
    int k = OVFishCardScene::characterOf(a);
    clearTrace();
    // Turns the pair by tag, the word from the twenties first, so that the later checks know which
    // half is which whatever half was dealt first.
    turnWord(20 + k);
    EXPECT_EQ(effects(),
              (std::vector<std::string>{"game8-dianji.mp3", game()->wordVoices[size_t(k)]}));
    turnWord(60 + k);
    EXPECT_EQ(game()->pairsFound, 1);
    EXPECT_EQ(count("game2-right.mp3"), 1);
    // The meeting point is where the animal of word 60 + k stands, since 760 + k is 700 + (60 +
    // k). The other half has to travel there.
    EXPECT_EQ(game()->gatherPoint, sprite(760 + k)->position());
    wait(0.35);
    EXPECT_EQ(countPrefix("tavi-right"), 1);
    int third = other(a);
    turnWord(third);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(1.4);  // 1.75 s: gathered
    EXPECT_EQ(sprite(820 + k)->position(), game()->gatherPoint);
    // The word comes to rest 40 below the gathered faces, so it stays readable while they overlap.
    EXPECT_EQ(sprite(20 + k)->position(), game()->gatherPoint - eng::Vec2(0, 40));
    wait(1.0);  // 2.75 s: hidden faces, words flying
    EXPECT_FALSE(sprite(820 + k)->visible());
    // Picking is still shut while the words fly, so the tap sound stays at the two from the pair
    // itself.
    turnWord(third);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(0.3);  // 3.05 s
    for (int w : {20 + k, 60 + k}) {
        EXPECT_EQ(sprite(w)->position(), eng::Vec2(297, 63));
        EXPECT_FLOAT_EQ(sprite(w)->scale(), 1);
    }
    turnWord(third);
    EXPECT_EQ(count("game8-dianji.mp3"), 3);
}

// A level button pressed 0.5 s into the cheer must not leave the lion stuck in it or without an
// idle animation.
TEST_F(FishCardTest, ALevelChosenWhileTheLionCheersLetsItIdleAgain) {
    wait(3.6);
    int k = OVFishCardScene::characterOf(dealt()[0]);
    turnWord(20 + k);
    turnWord(60 + k);
    wait(0.5);
    tap(kLevels[1].button.x, kLevels[1].button.y);
    wait(2);
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        seen.insert(game()->mascot->frameName());
        wait(0.1);
    }
    // Comparing the whole set checks two things at once: both waiting frames appear within the 0.8
    // s of samples, and no cheering frame does.
    EXPECT_EQ(seen, (std::set<std::string>{"game2_waitlion1.png", "game2_waitlion2.png"}));
}

// Follows a wrong pair and brackets the moment picking opens: a tap at 1.55 s is ignored, and by
// 1.65 s both picks are allowed again.
TEST_F(FishCardTest, ADifferentPairTurnsBackAndPickingReopensAfterOnePointSix) {
    wait(3.6);
    int a = dealt()[0];
    int b = other(a);
    clearTrace();
    turnWord(a);
    turnWord(b);
    // Both animals are back in the closed list straight after the second tap, long before they
    // have turned back, so the list does not tell whether picking is open.
    EXPECT_EQ(game()->closedCards.size(), 8u);
    wait(0.35);
    EXPECT_EQ(count("game2-wrong.mp3"), 1);
    wait(0.2);
    EXPECT_EQ(countPrefix("tavi-wrong"), 1);
    wait(1.0);  // 1.55 s
    turnWord(a);
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
    wait(0.1);
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond);
    EXPECT_FLOAT_EQ(sprite(800 + a)->scaleX(), 0);
    // The face is already gone at 1.65 s, but the animal still has to grow to full size, so its
    // scale is checked later than the flags.
    wait(0.4);  // grown back and resting again
    EXPECT_FLOAT_EQ(sprite(700 + a)->scale(), 1);
    turnWord(a);
    EXPECT_EQ(count("game8-dianji.mp3"), 3);
}

// Wins each level in turn on one scene, closing the reward in between, and leaves the scene at the
// end to check its clean-up.
TEST_F(FishCardTest, EachLevelIsWonAfterItsDealsAndGivesItsBrush) {
    for (const SeaLevel& l : kLevels) {
        SCOPED_TRACE(l.name);
        chooseLevel(l);
        for (int deal = 0; deal < l.dealsToWin; ++deal) {
            clearDeal();
            EXPECT_EQ(game()->dealsWon, deal + 1);
            // Long enough for every level, since the slowest deal, the high one, takes 1.0 s.
            // After the last deal no further one follows, so there is nothing to wait for.
            if (deal + 1 < l.dealsToWin) wait(1.1);  // the next deal has landed
        }
        wait(0.5);
        EXPECT_EQ(countPrefix("taviend-"), 1);
        wait(0.3);
        auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
        ASSERT_TRUE(reward);
        EXPECT_EQ(reward->awardedBrush, l.brush);
        EXPECT_EQ(reward->rewardGameCode, 5);
        // Makes the check depend on the stored value and not on what the running game keeps in
        // memory.
        eng::Settings::shared().reload();
        EXPECT_TRUE(BrushStore::isUnlocked(l.brush));
        wait(4.5);
        tap(606, 384);
        EXPECT_FALSE(scene()->childByTag(OVNewBrushScene::kTag));
        EXPECT_EQ(layerAs<OVFishCardScene>(), game());
        // Drops the sounds of this level, so that the single closing voice expected above is
        // counted anew for the next one.
        clearTrace();
    }
    eng::Director::shared().replaceScene(eng::Scene::create());
    frames(2);
    auto a = analytics();
    EXPECT_NE(std::find(a.begin(), a.end(), "OVFishCardScene:2"), a.end());
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("game7FishCardScene.plist"));
}
