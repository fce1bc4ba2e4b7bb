/*
 * Plays the ladybug matching game by simulated taps and a stepped clock, checking the deals,
 * picks, rewards and the sounds they trigger. The fixture's helpers read the game's own pools and
 * tags to find matching or different ladybugs, so the tests do not depend on how a deal was
 * shuffled. Most checks sit just before and just after a moment on the game's timeline, which
 * makes the waits cumulative: changing one shifts the checks that follow it. The first deal comes
 * 2.5 s after the start, so tests that need ladybugs wait for it or press a level button, which
 * deals at once.
 */
#include <algorithm>
#include <map>
#include <set>

#include "GameTest.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "games/OVLadyBugScene.h"

namespace {

using Bug = OVLadyBugScene;
// Where ladybugs that are not dealt wait; shelf slots that a level does not use hold the same
// point.
const eng::Vec2 kParked{-300, -300};

// A point on each level's button.
const std::map<int, eng::Vec2> kButton = {
    {Bug::kLevelLow, {905, 744}}, {Bug::kLevelMiddle, {934, 690}}, {Bug::kLevelHigh, {997, 656}}};

// Adds lookups that turn tags into cards and words, and actions that play a pair or a whole deal.
// The sprite pointers handed out are non-owning: the game holds the ladybugs, and moves them
// between its pool, picked and matched lists.
class LadyBugTest : public GameTest<OVLadyBugScene> {
  protected:
    eng::Sprite* card(int tag) const { return sprite(tag); }
    // A dealt ladybug's tag is its card's tag plus kBugOver. With 763 the card is 63, and wordOf
    // turns 63 and 23 alike into word 3, so two ladybugs match when this value is equal, not when
    // their tags are.
    static int wordUnder(const eng::Sprite* bug) { return Bug::wordOf(bug->tag() - Bug::kBugOver); }
    eng::Sprite* cardUnder(const eng::Sprite* bug) const {
        return card(bug->tag() - Bug::kBugOver);
    }
    // The ladybugs that can be picked now, in slot order.
    std::vector<eng::Sprite*> onTable() const {
        std::vector<eng::Sprite*> out;
        // Picked and matched ladybugs have left the pool, and undealt ones carry tag 600 and the
        // parked position, so neither kind gets through.
        for (auto& b : game()->ladybugPool)
            if (b->tag() >= Bug::kBugOver && b->position() != kParked) out.push_back(b.get());
        return out;
    }
    // Returns the first two pool ladybugs with the same word, or two nulls if there are none. The
    // a != b test matters because a ladybug shares its word with itself.
    std::pair<eng::Sprite*, eng::Sprite*> matching() const {
        auto bugs = onTable();
        for (auto* a : bugs)
            for (auto* b : bugs)
                if (a != b && wordUnder(a) == wordUnder(b)) return {a, b};
        return {nullptr, nullptr};
    }
    // Needs no a != b test, since one ladybug cannot differ from itself in word. Gives two nulls
    // once fewer than two words are left in the pool.
    std::pair<eng::Sprite*, eng::Sprite*> different() const {
        auto bugs = onTable();
        for (auto* a : bugs)
            for (auto* b : bugs)
                if (wordUnder(a) != wordUnder(b)) return {a, b};
        return {nullptr, nullptr};
    }
    void press(int level) { tap(kButton.at(level).x, kButton.at(level).y); }
    // Finds every pair of the deal on the table, waiting for picking to re-open.
    void clearDeal() {
        int pairs = Bug::pairsOf(game()->levelCode);
        // Each round searches the pool afresh, because the pair found in the round before has left
        // it.
        for (int p = 0; p < pairs; ++p) {
            auto [a, b] = matching();
            // A failed ASSERT returns from this helper only, so callers wrap it in
            // ASSERT_NO_FATAL_FAILURE to stop the test as well.
            ASSERT_TRUE(a && b) << "pair " << p;
            int k = wordUnder(a);
            touch(a);
            touch(b);
            ASSERT_EQ(game()->pairsFound, p + 1);
            // Just past the 1.7 s at which picking re-opens. Callers build on this figure: when
            // the helper returns, the next deal (2 s after the last pair) is 0.25 s away and a
            // reward (3.1 s) is 1.35 s away.
            wait(1.75);
            // Shelf slots fill in the order in which pairs are found, whatever the words are; the
            // card that lands there is the one from set B, tagged 20 + k.
            EXPECT_EQ(card(20 + k)->position(), game()->shelfSlots[size_t(p)]) << "pair " << p;
        }
    }
    std::vector<eng::Vec2> bugPositions() const {
        std::vector<eng::Vec2> out;
        for (auto* b : onTable()) out.push_back(b->position());
        return out;
    }
};

}  // namespace

TEST_F(LadyBugTest, BuildsTheMeadowAndDealsTwoLowPairsAfterTwoAndAHalfSeconds) {
    OVLadyBugScene* g = game();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->tag(), 10);
    EXPECT_EQ(analytics(), std::vector<std::string>{"OVLadyBugScene:1"});
    ASSERT_EQ(events("music").size(), 1u);
    EXPECT_EQ(events("music")[0].str("file"), "game1-bgmusic.mp3");
    EXPECT_EQ(events("music")[0].str("loop"), "true");
    EXPECT_EQ(effects(), std::vector<std::string>{"game1-tavi.mp3"});
    EXPECT_TRUE(node({1100})->visible());
    EXPECT_FALSE(node({1300})->visible());
    EXPECT_EQ(g->levelCode, 50);
    // 888 and 999 are the values the two picks hold while nothing is picked; later tests look for
    // them to see that a pick was reset.
    EXPECT_EQ(g->firstPick, 888);
    EXPECT_EQ(g->secondPick, 999);
    EXPECT_TRUE(g->canPickFirst && g->canPickSecond);

    // Twelve ladybugs exist from the start although the largest deal uses eight; until dealt they
    // share tag 600 and the parked position.
    ASSERT_EQ(g->ladybugs.size(), 12u);
    EXPECT_EQ(g->ladybugPool.size(), 12u);
    for (auto& b : g->ladybugs) {
        EXPECT_EQ(b->tag(), 600);
        EXPECT_EQ(b->position(), kParked);
        EXPECT_EQ(b->zOrder(), 13);
        EXPECT_EQ(b->frameName(), "o0001.png");
    }
    // Eight words exist in two sets, tags 60 to 67 and 20 to 27, and both sets use the same
    // picture: tags 63 and 23 both show hjhw0004.png. Scale 0 is how a card is hidden.
    for (int k = 0; k < 8; ++k)
        for (int tag : {60 + k, 20 + k}) {
            eng::Sprite* c = card(tag);
            ASSERT_TRUE(c) << tag;
            char name[32];
            std::snprintf(name, sizeof name, "hjhw%04d.png", k + 1);
            EXPECT_EQ(c->frameName(), name);
            EXPECT_EQ(c->zOrder(), 25);
            EXPECT_EQ(c->scale(), 0);
        }
    EXPECT_EQ(g->levelMarker->frameName(), "select0002.png");
    EXPECT_EQ(g->levelMarker->position(), eng::Vec2(950, 694));
    EXPECT_EQ(g->levelMarker->zOrder(), 20);
    EXPECT_EQ(g->lion->position(), eng::Vec2(910, 161));
    EXPECT_EQ(g->lion->zOrder(), 15);
    int background = 0, buttons = 0;
    // The background and the button picture are looked for by layer and position among the
    // children; each comparison adds 0 or 1, so the totals also expose duplicates.
    for (auto& c : g->children()) {
        auto* s = dynamic_cast<eng::Sprite*>(c.get());
        if (!s) continue;
        background += s->zOrder() == 10 && s->position() == eng::Vec2(512, 384);
        buttons += s->zOrder() == 12 && s->position() == eng::Vec2(950, 694) &&
                   s->frameName() == "select0001.png";
    }
    EXPECT_EQ(background, 1);
    EXPECT_EQ(buttons, 1);

    // Before the deal nothing lies where the ladybugs will be.
    wait(1.0);
    // rfind with start 0 matches only at the beginning, so this asks whether the frame name starts
    // with "say"; the exact frame depends on how far the animation has run.
    EXPECT_EQ(g->lion->frameName().rfind("say", 0), 0u);
    tap(321, 598);
    EXPECT_EQ(count("game8-dianji.mp3"), 0);
    // Brings the clock to 2.45 s, where no deal has happened yet; the 0.05 s after it reaches 2.5
    // s.
    wait(1.45);
    EXPECT_EQ(g->colourTurn, 0);
    wait(0.05);
    EXPECT_EQ(g->colourTurn, 1);
    EXPECT_EQ(g->lion->frameName().rfind("d000", 0), 0u);
    EXPECT_EQ(bugPositions(),
              (std::vector<eng::Vec2>{{321, 598}, {678, 598}, {321, 354}, {678, 354}}));
    EXPECT_EQ(g->cardOrder.size(), 4u);
    std::map<int, int> words;
    // Pool slot j and cardOrder[j] belong together: the order holds card tags as text, and the
    // ladybug lying over that card gets 700 plus the number.
    for (size_t j = 0; j < g->cardOrder.size(); ++j) {
        eng::Sprite* bug = g->ladybugPool[j].get();
        EXPECT_EQ(bug->tag(), 700 + std::stoi(g->cardOrder[j]));
        EXPECT_EQ(bug->frameName(), "b0001.png");
        EXPECT_EQ(cardUnder(bug)->position(), g->cardSlots[j]);
        ++words[wordUnder(bug)];
    }
    // Four cards must make two words of two cards each, which proves the deal can be solved.
    EXPECT_EQ(words.size(), 2u);
    for (auto [w, n] : words) EXPECT_EQ(n, 2) << w;
    EXPECT_EQ(g->shelfSlots[0], eng::Vec2(297, 63));
    EXPECT_EQ(g->shelfSlots[1], eng::Vec2(585, 63));
}

TEST_F(LadyBugTest, EachLevelButtonLaysItsGridAndShelfAndEitherRectangleHitsEdgesIncluded) {
    struct Case {
        int level;
        std::vector<eng::Vec2> hits;  // corners of both rectangles
        const char* marker;
        std::vector<eng::Vec2> bugs, cards;
        std::vector<float> shelf;
    };
    // Each level's hits are the lower left and upper right corners of its first rectangle, then of
    // its second. Cards lie a little lower than their ladybugs, for example y 584 under 598, so
    // the two grids are listed separately.
    const Case cases[] = {
        {50,
         {{883, 720}, {928, 768}, {928, 739}, {970, 768}},
         "select0002.png",
         {{321, 598}, {678, 598}, {321, 354}, {678, 354}},
         {{321, 584}, {678, 584}, {321, 338}, {678, 338}},
         {297, 585}},
        {51,
         {{905, 667}, {964, 714}, {949, 702}, {982, 727}},
         "select0003.png",
         {{270, 543}, {527, 543}, {781, 543}, {270, 356}, {527, 356}, {781, 356}},
         {{270, 513}, {528, 513}, {785, 513}, {270, 327}, {528, 327}, {785, 327}},
         {260, 462, 665}},
        {52,
         {{971, 634}, {1024, 678}, {995, 682}, {1024, 721}},
         "select0004.png",
         {{161, 598},
          {367, 598},
          {586, 598},
          {790, 598},
          {161, 354},
          {367, 354},
          {586, 354},
          {790, 354}},
         {{161, 584},
          {367, 584},
          {586, 584},
          {790, 584},
          {161, 327},
          {367, 327},
          {586, 327},
          {790, 327}},
         {176, 346, 517, 688}},
    };
    wait(2.5);
    int deals = game()->colourTurn;
    for (const Case& c : cases)
        for (eng::Vec2 hit : c.hits) {
            SCOPED_TRACE(testing::Message() << c.level << " at " << hit.x << ", " << hit.y);
            // Starting from another level shows that the tap really switches. This press deals
            // too, hence deals += 2 for each hit, and the trace is cleared after it so that just
            // the tap's own sound is counted.
            press(c.level == 50 ? 52 : 50);  // from another level
            clearTrace();
            tap(hit.x, hit.y);
            deals += 2;
            EXPECT_EQ(count("game8-xuanguan.mp3"), 1);
            EXPECT_EQ(game()->levelCode, c.level);
            EXPECT_EQ(game()->colourTurn, deals);
            EXPECT_EQ(game()->levelMarker->frameName(), c.marker);
            EXPECT_EQ(bugPositions(), c.bugs);
            ASSERT_EQ(game()->cardOrder.size(), c.bugs.size());
            std::map<int, int> words;
            for (size_t j = 0; j < c.bugs.size(); ++j) {
                eng::Sprite* bug = game()->ladybugPool[j].get();
                EXPECT_EQ(cardUnder(bug)->position(), c.cards[j]);
                EXPECT_EQ(cardUnder(bug)->scale(), 0);
                ++words[wordUnder(bug)];
            }
            EXPECT_EQ(words.size(), c.bugs.size() / 2);
            for (auto [w, n] : words) EXPECT_EQ(n, 2) << w;
            // A level has one shelf slot per pair: low fills two of the four, middle three and
            // high all four.
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(game()->shelfSlots[i],
                          i < c.shelf.size() ? eng::Vec2(c.shelf[i], 63) : kParked);
            // The rest of the twelve wait off the stage.
            EXPECT_EQ(game()->ladybugPool.size(), 12u);
        }
    // Just outside the rectangles: no level.
    clearTrace();
    // The points lie half a unit outside an edge, three to the left and two underneath. They are
    // also clear of the neighbouring rectangles: (940, 738.5) misses the low button's second
    // rectangle, which starts at 739, and is above the middle one's top at 727.
    for (eng::Vec2 miss : {eng::Vec2(882.5f, 730), eng::Vec2(904.5f, 690), eng::Vec2(970.5f, 650),
                           eng::Vec2(940, 738.5f), eng::Vec2(960, 666.5f)})
        tap(miss.x, miss.y);
    EXPECT_EQ(count("game8-xuanguan.mp3"), 0);
}

TEST_F(LadyBugTest, APickOpensTheWingsShowsTheCardAndSpeaksAndAPickedBugTakesNoSecondTouch) {
    wait(2.5);
    eng::Sprite* bug = game()->ladybugPool[0].get();
    int k = wordUnder(bug);
    touch(bug);
    EXPECT_EQ(effects(), (std::vector<std::string>{"game1-tavi.mp3", "game8-dianji.mp3",
                                                   game()->wordVoices[size_t(k)]}));
    // The two gates close one at a time: the first pick shuts canPickFirst and leaves
    // canPickSecond open for the partner.
    EXPECT_FALSE(game()->canPickFirst);
    EXPECT_TRUE(game()->canPickSecond);
    // The pick stores the word, not the card, so either ladybug of word 3 gives 703 although their
    // tags are 763 and 723.
    EXPECT_EQ(game()->firstPick, 700 + k);
    ASSERT_EQ(game()->pickedBugs.size(), 1u);
    EXPECT_EQ(game()->pickedBugs[0].get(), bug);
    // Picking moves the ladybug from the pool to pickedBugs, which is why the second touch further
    // down finds nothing to pick and secondPick stays 999.
    EXPECT_EQ(game()->ladybugPool.size(), 11u);
    wait(0.2);
    EXPECT_FLOAT_EQ(cardUnder(bug)->scale(), 0.8f);
    EXPECT_EQ(bug->frameName(), "b0003.png");
    touch(bug);
    EXPECT_EQ(count("game8-dianji.mp3"), 1);
    EXPECT_EQ(game()->secondPick, 999);
}

TEST_F(LadyBugTest, TheVoicesFollowTheCharacters) {
    const char* voices[] = {"game1-hu.mp3",  "game1-tu.mp3",   "game1-xiong.mp3", "game1-lu.mp3",
                            "game1-hua.mp3", "game1-yang.mp3", "game1-shan.mp3",  "game1-hei.mp3"};
    // The position in the list is the word number that picks use as an index, so the order matters
    // as much as the contents.
    EXPECT_EQ(game()->wordVoices, std::vector<std::string>(std::begin(voices), std::end(voices)));
}

TEST_F(LadyBugTest, AWrongPairClosesAgainAndOpensPickingAfterOnePointSeven) {
    wait(2.5);
    auto [a, b] = different();
    ASSERT_TRUE(a && b);
    touch(a);
    // Clearing between the two touches makes the second pick's click the first effect in the
    // trace, and the zero point for the 0.5 s check below.
    clearTrace();
    touch(b);
    EXPECT_EQ(effects(), (std::vector<std::string>{"game8-dianji.mp3",
                                                   game()->wordVoices[size_t(wordUnder(b))],
                                                   "game1-wrong.mp3"}));
    // The picks are reset and both ladybugs return to the pool at once, while the two gates stay
    // shut until 1.7 s. During that time it is the gates alone that keep further touches out.
    EXPECT_FALSE(game()->canPickFirst || game()->canPickSecond);
    EXPECT_EQ(game()->firstPick, 888);
    EXPECT_EQ(game()->secondPick, 999);
    EXPECT_TRUE(game()->pickedBugs.empty());
    EXPECT_EQ(game()->ladybugPool.size(), 12u);
    EXPECT_EQ(game()->pairsFound, 0);
    EXPECT_EQ(game()->lion->frameName(), "n0001.png");

    // A third ladybug while two are open: nothing.
    eng::Sprite* third = nullptr;
    // The low level has four ladybugs, so two others remain and the last of them is taken.
    for (auto* c : onTable())
        if (c != a && c != b) third = c;
    touch(third);
    // The one click counted is b's, left from before this touch.
    EXPECT_EQ(count("game8-dianji.mp3"), 1);
    EXPECT_FLOAT_EQ(cardUnder(third)->scale(), 0);

    wait(0.4);
    EXPECT_EQ(game()->lion->frameName().rfind("d000", 0), 0u);
    EXPECT_EQ(countPrefix("tavi-wrong"), 0);
    wait(0.1);
    EXPECT_EQ(countPrefix("tavi-wrong"), 1);
    EXPECT_NEAR(events("effect").back().t - events("effect").front().t, 0.5, 0.02);
    // The times noted from here on are a little above the sum of the waits, because the touches
    // themselves take some time.
    wait(0.3);  // 0.83: the cards are still open
    EXPECT_FLOAT_EQ(cardUnder(a)->scale(), 0.8f);
    wait(0.3);  // 1.13: shrunk
    EXPECT_FLOAT_EQ(cardUnder(a)->scale(), 0);
    EXPECT_FLOAT_EQ(cardUnder(b)->scale(), 0);
    wait(0.1);  // the wings closed: 3, 2, 1 from 0.9
    EXPECT_EQ(a->frameName(), "b0001.png");
    EXPECT_EQ(b->frameName(), "b0001.png");
    // Together with the next wait this brackets the re-opening: still shut at 1.63 s, open at 1.73
    // s.
    wait(0.4);  // 1.63
    EXPECT_FALSE(game()->canPickSecond);
    touch(a);
    EXPECT_EQ(count("game8-dianji.mp3"), 1);
    wait(0.1);
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond);
    touch(a);  // back in the pool: picked again
    EXPECT_EQ(count("game8-dianji.mp3"), 2);
}

TEST_F(LadyBugTest, ARightPairFliesAwayAndItsSetBCardGoesToTheShelf) {
    wait(2.5);
    auto [a, b] = matching();
    ASSERT_TRUE(a && b);
    int k = wordUnder(a);
    // The pair's two cards part ways: the set-A card shrinks to nothing and the set-B card travels
    // to the shelf, whichever of them was opened first.
    eng::Sprite* cardA = card(60 + k);
    eng::Sprite* cardB = card(20 + k);
    touch(a);
    clearTrace();
    touch(b);
    EXPECT_EQ(game()->pairsFound, 1);
    EXPECT_EQ(game()->matchedBugs.size(), 2u);
    EXPECT_TRUE(game()->pickedBugs.empty());
    // Matched ladybugs go to matchedBugs and do not return to the pool, so 12 becomes 10, unlike
    // after a wrong pair.
    EXPECT_EQ(game()->ladybugPool.size(), 10u);
    EXPECT_EQ(game()->firstPick, 888);
    EXPECT_EQ(game()->lion->frameName(), "h0001.png");
    double t0 = events("effect").front().t;
    float startY = a->position().y;
    wait(0.5);
    EXPECT_EQ(countPrefix("tavi-right"), 1);
    EXPECT_NEAR(events("effect").back().t - t0, 0.5, 0.02);
    wait(0.4);  // 0.92: off they go
    // One wing sound serves both ladybugs.
    EXPECT_EQ(count("game1-wing.mp3"), 1);
    wait(0.25);
    EXPECT_FLOAT_EQ(cardA->scale(), 0);
    EXPECT_GT(a->position().y, startY);
    EXPECT_EQ(a->frameName().substr(0, 1), "b");
    wait(0.35);  // 1.52: the set-B card is on the shelf, its pulse begins
    EXPECT_EQ(cardB->position(), eng::Vec2(297, 63));
    // The card is already pulsing from 1.0 to 1.2 and back, so the scale is compared with a margin
    // until the pulse has ended.
    EXPECT_NEAR(cardB->scale(), 1.0f, 0.05f);
    EXPECT_FALSE(game()->canPickSecond);
    wait(0.1);
    EXPECT_NEAR(cardB->scale(), 1.2f, 0.05f);
    wait(0.05);  // 1.67
    EXPECT_FALSE(game()->canPickSecond);
    wait(0.1);
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond);
    EXPECT_FLOAT_EQ(cardB->scale(), 1.0f);
    wait(0.2);  // 1.9: both have flown out at the top
    EXPECT_EQ(a->position(), eng::Vec2(512, 878));
    EXPECT_EQ(b->position(), eng::Vec2(512, 878));
    EXPECT_EQ(game()->lion->frameName().rfind("d000", 0), 0u);
    // The matched ones are gone from the table.
    touch(a);
    // Still the single click of b since the trace was cleared.
    EXPECT_EQ(count("game8-dianji.mp3"), 1);
    EXPECT_TRUE(game()->pickedBugs.empty());
}

TEST_F(LadyBugTest, AClearedDealIsFollowedByTheNextInANewColourAfterTwoSeconds) {
    wait(2.5);
    ASSERT_NO_FATAL_FAILURE(clearDeal());
    // The second pair finished the deal 1.75 s ago.
    EXPECT_EQ(game()->dealsWon, 1);
    EXPECT_EQ(game()->colourTurn, 1);
    // 1.95 s after the last pair; the next wait passes the 2 s mark.
    wait(0.2);
    EXPECT_EQ(game()->colourTurn, 1);
    wait(0.1);
    EXPECT_EQ(game()->colourTurn, 2);
    EXPECT_EQ(game()->pairsFound, 0);
    EXPECT_EQ(game()->matchedBugs.size(), 0u);
    EXPECT_EQ(onTable().size(), 4u);
    EXPECT_EQ(onTable()[0]->frameName(), "o0001.png");
    for (int tag = 20; tag < 28; ++tag) EXPECT_EQ(card(tag)->scale(), 0) << tag;
    // The trace has not been cleared in this test, so the count covers both pairs. No "taviend" is
    // heard because the low level needs three deals.
    EXPECT_EQ(countPrefix("tavi-right"), 2);
    EXPECT_EQ(countPrefix("taviend"), 0);

    // The colour goes round with every deal, whatever the level.
    std::string colours;
    for (int level : {51, 52, 50, 52, 51, 50}) {
        press(level);
        colours += onTable()[0]->frameName()[0];
    }
    // The first letter of a frame name is the colour. Turns 1 and 2 were b and o, and turns 3 to 8
    // give r, p, y, g, b, o, so six colours repeat in a fixed order.
    EXPECT_EQ(colours, "rpygbo");
}

TEST_F(LadyBugTest, ALevelButtonMidPairDiscardsTheDealAndItsPendingNextDeal) {
    wait(2.5);
    ASSERT_NO_FATAL_FAILURE(clearDeal());
    ASSERT_EQ(game()->dealsWon, 1);
    // The next deal is 0.25 s away; a middle press takes its place.
    press(51);
    EXPECT_EQ(game()->dealsWon, 0);
    EXPECT_EQ(game()->colourTurn, 2);
    // Runs well past the moment when the cancelled deal was due; a turn of 3 would mean that its
    // timer had survived the press.
    wait(1.0);
    EXPECT_EQ(game()->colourTurn, 2);

    // Mid-pair: one card open, then high.
    eng::Sprite* a = onTable()[0];
    touch(a);
    eng::Sprite* open = cardUnder(a);
    press(52);
    EXPECT_EQ(game()->levelCode, 52);
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond);
    EXPECT_EQ(game()->firstPick, 888);
    EXPECT_TRUE(game()->pickedBugs.empty());
    EXPECT_EQ(game()->ladybugPool.size(), 12u);
    EXPECT_EQ(onTable().size(), 8u);
    EXPECT_FLOAT_EQ(open->scale(), 0);
    // Gives leftover opening actions time to show: if the press had not stopped them, a card would
    // have grown again by now.
    wait(0.5);
    for (auto* bug : onTable()) EXPECT_FLOAT_EQ(cardUnder(bug)->scale(), 0);

    // Mid-pair with a right pair found: the flight stops, the shelf is cleared.
    auto [c, d] = matching();
    ASSERT_TRUE(c && d);
    touch(c);
    touch(d);
    // 1.2 s falls inside the flight, which starts at about 0.9 s, and before the set-B card
    // reaches the shelf at about 1.5 s.
    wait(1.2);
    press(52);
    for (int tag = 20; tag < 28; ++tag) EXPECT_EQ(card(tag)->scale(), 0) << tag;
    EXPECT_EQ(game()->pairsFound, 0);
    EXPECT_EQ(game()->matchedBugs.size(), 0u);
    EXPECT_EQ(onTable().size(), 8u);
    // The ladybugs of the new deal may be the ones that were flying, so no action of the old deal
    // may remain on them.
    for (auto* bug : onTable()) EXPECT_EQ(bug->actionCount(), 0u);
    // Passes the 1.7 s at which the discarded pair would have re-opened picking.
    wait(2);
    EXPECT_TRUE(game()->canPickFirst && game()->canPickSecond);
}

TEST_F(LadyBugTest, ALevelButtonBeforeTheFirstDealTakesItsPlace) {
    wait(1.0);
    press(52);
    EXPECT_EQ(game()->colourTurn, 1);
    EXPECT_EQ(onTable().size(), 8u);
    // Passes the 2.5 s mark at which the automatic first deal would have come; the turn stays at
    // 1.
    wait(2.0);
    EXPECT_EQ(game()->colourTurn, 1);
    EXPECT_EQ(game()->levelCode, 52);
    EXPECT_EQ(game()->lion->frameName().rfind("d000", 0), 0u);  // the lion still settles
}

// How many deals win a level and which brush that earns: {52, 2, 4} means two high deals for brush
// 4.
struct WinCase {
    int level;
    int deals;
    int brush;
};

// Combines the fixture's helpers with a WinCase parameter, as TEST_P requires.
class LadyBugWinTest : public LadyBugTest, public testing::WithParamInterface<WinCase> {};

TEST_P(LadyBugWinTest, ClearingTheLevelsDealsWinsItsBrushAfterThreePointOne) {
    const WinCase& w = GetParam();
    wait(2.5);
    // The low level is already dealt at this point, so only the other levels need a press.
    if (w.level != 50) press(w.level);
    for (int d = 0; d < w.deals; ++d) {
        SCOPED_TRACE(testing::Message() << "deal " << d);
        if (d > 0) wait(0.3);  // the next deal, 2 s after the last pair
        ASSERT_EQ(game()->pairsFound, 0);
        ASSERT_EQ(game()->dealsWon, d);
        clearTrace();
        ASSERT_NO_FATAL_FAILURE(clearDeal());
        // The very last pair is praised with "taviend" instead of "tavi-right". On the high level
        // the first deal gives four "tavi-right" and no "taviend", the second gives three and one.
        EXPECT_EQ(countPrefix("taviend"), d + 1 == w.deals ? 1 : 0);
        EXPECT_EQ(countPrefix("tavi-right"), Bug::pairsOf(w.level) - (d + 1 == w.deals ? 1 : 0));
    }
    EXPECT_EQ(game()->dealsWon, w.deals);
    // Touch stays on during the delay, which is what lets a level button cancel the reward.
    EXPECT_TRUE(game()->touchEnabled());
    // The last pair came 1.75 s ago: the reward opens at 3.1 s, and no deal follows.
    int colours = game()->colourTurn;
    // 1.75 + 1.3 is 3.05 s, just short of the reward; the next 0.1 s takes it over 3.1 s.
    wait(1.3);
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    wait(0.1);
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, w.brush);
    EXPECT_EQ(reward->rewardGameCode, 0);
    EXPECT_EQ(game()->colourTurn, colours);
    // Reloaded first, so that an unlock kept merely in memory would not pass.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(w.brush));

    wait(4.5);  // the reward's buttons have dropped in
    // The high level tries the way back into the game; low and middle take the button that leads
    // home.
    if (w.level == 52) {
        // Back to the game: the overlay goes, the level buttons deal again.
        tap(606, 384);
        EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
        press(50);
        EXPECT_EQ(onTable().size(), 4u);
        EXPECT_EQ(game()->dealsWon, 0);
        return;
    }
    tap(414, 389);
    // Going home must destroy the game scene and release its atlas, both of which are checked
    // next.
    expectHomeAfterGame("OVLadyBugScene");
    // The game is gone with its atlas.
    EXPECT_EQ(eng::objects::live<OVLadyBugScene>(), 0);
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("game1LadyBugImage.plist"));
}

INSTANTIATE_TEST_SUITE_P(Levels, LadyBugWinTest,
                         testing::Values(WinCase{50, 3, 11}, WinCase{51, 3, 12}, WinCase{52, 2, 4}),
                         [](const auto& info) {
                             // Gives readable test names such as Level50; gtest accepts only
                             // letters, digits and underscores here.
                             return "Level" + std::to_string(info.param.level);
                         });

TEST_F(LadyBugTest, ALevelButtonWithinTheRewardsDelayCancelsIt) {
    wait(2.5);
    press(52);
    for (int d = 0; d < 2; ++d) {
        if (d > 0) wait(0.3);
        ASSERT_NO_FATAL_FAILURE(clearDeal());
    }
    ASSERT_EQ(game()->dealsWon, 2);
    // About 2.75 s after the last pair, so the reward is still pending when the level button is
    // pressed.
    wait(1.0);
    press(52);
    EXPECT_EQ(game()->dealsWon, 0);
    wait(3);
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    eng::Settings::shared().reload();
    // The brush is granted when the reward opens, not when the last deal is won, so cancelling
    // leaves it locked.
    EXPECT_FALSE(BrushStore::isUnlocked(4));
    EXPECT_EQ(onTable().size(), 8u);
}

TEST_F(LadyBugTest, PausedDuringTheRewardsDelayTheRewardWaitsForContinue) {
    wait(2.5);
    press(52);
    for (int d = 0; d < 2; ++d) {
        if (d > 0) wait(0.3);
        ASSERT_NO_FATAL_FAILURE(clearDeal());
    }
    wait(1.0);  // 2.75 of 3.1 s
    back();
    wait(0.7);
    ASSERT_TRUE(game()->isPaused);
    // The due time is long past by the end of this wait, yet the reward is held in pendingReward
    // as long as the game is paused.
    wait(2);
    // It fell due while the dialog slid in, and opens with continue.
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    EXPECT_EQ(game()->pendingReward, 22);
    // Continue opens the held reward at once; no wait is needed before looking for it.
    tap(606, 384);
    EXPECT_FALSE(game()->isPaused);
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, 4);
}
