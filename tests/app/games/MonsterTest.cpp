/*
 * Plays turns of a word game in which one half of a two-character word stands on a monster's board
 * and the other half has to be dragged from the plates to the monster with the question mark. The
 * target, its side and the places of the candidates vary, so the helpers work them out from
 * targetTag and turnWords instead of fixed tags. A test waits for the layout, picks its sprites,
 * drags, and then follows positions, frames and sounds along the clock. Sprites have to be picked
 * before the drop, because a judged drop empties turnWords.
 */
#include <algorithm>
#include <set>

#include "GameTest.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "games/OVMonsterScene.h"

namespace {

// Middles of the drop zones, rounded down: the left one spans x 71 to 378 and y 280 to 589, giving
// 224.5 and 434.5.
const eng::Vec2 kLeftZoneMiddle{224, 434};
const eng::Vec2 kRightZoneMiddle{790, 434};

class MonsterTest : public GameTest<OVMonsterScene> {
  protected:
    // A character is held by its middle: it stands on its plate by its bottom edge.
    MonsterTest() { holdOffset = {0, 48}; }
    eng::Sprite* word(int tag) const { return sprite(tag); }
    // The right answer: the other half of the word whose one half is on the board.
    eng::Sprite* partner() const { return word(OVMonsterScene::partnerOf(game()->targetTag)); }
    // The first candidate that is not the answer. It is null while turnWords is empty, so call it
    // after waitForLayout().
    eng::Sprite* distractor() const {
        for (auto& w : game()->turnWords)
            if (w.get() != partner()) return w.get();
        return nullptr;
    }
    // Odd tags are second halves and belong on the right. With target 31 the right monster holds
    // the board and the question mark is on the left.
    bool targetOnRight() const { return game()->targetTag % 2 == 1; }
    // The monster with the question mark, and the one holding the board.
    eng::Vec2 questionZone() const { return targetOnRight() ? kLeftZoneMiddle : kRightZoneMiddle; }
    eng::Vec2 boardZone() const { return targetOnRight() ? kRightZoneMiddle : kLeftZoneMiddle; }
    // Steps until the candidates of a new turn are out and may be picked up.
    bool waitForLayout(double limit = 8) {
        // Both conditions matter: the candidates must be listed and dragging must be open. The
        // default limit covers the longest gap seen here, about 6.9 s after a right word.
        return waitFor([&] { return !game()->turnWords.empty() && game()->dragOpen; }, limit);
    }
    void answerRight() {
        // A failed ASSERT leaves this helper but not the test that called it, so callers check the
        // layout or rightCount themselves afterwards.
        ASSERT_TRUE(waitForLayout());
        dragTo(partner(), questionZone());
    }
    std::vector<float> candidateXs() const { return sortedXs(game()->turnWords); }
    // Looks at the whole trace, so a judgement from an earlier turn counts too unless the trace
    // was cleared.
    bool judged() const { return count("game5-right.mp3") + count("game5-wrong.mp3") > 0; }
};

}  // namespace

TEST_F(MonsterTest, BuildsTheStageAndDropsTheMonstersIn) {
    OVMonsterScene* g = game();
    ASSERT_TRUE(g);
    expectOpened("OVMonsterScene", "game5-bgmusic.mp3", {"game3-tavi.mp3"}, true);
    // Tags 30 to 41 map to frames 1 to 12. The anchor at the bottom edge means that every position
    // checked for a character is that of its feet.
    for (int tag = 30; tag <= 41; ++tag) {
        eng::Sprite* w = word(tag);
        ASSERT_TRUE(w) << tag;
        EXPECT_EQ(w->frameName(), "game5_word_" + std::to_string(tag - 29) + ".png");
        EXPECT_EQ(w->anchor(), eng::Vec2(0.5f, 0));
        EXPECT_EQ(w->zOrder(), 50);
    }
    // These four start flattened; a turn opens one under each of its candidates.
    for (int tag = 60; tag <= 63; ++tag) EXPECT_EQ(node({tag})->scaleY(), 0) << tag;
    EXPECT_TRUE(g->rightMonster->flipX());
    EXPECT_TRUE(g->rightBoard->flipX());
    EXPECT_FALSE(g->leftMark->visible());
    EXPECT_EQ(g->lion->frameName(), "G3lion0010.png");

    wait(1.0);
    EXPECT_EQ(g->leftMonster->position(), eng::Vec2(209, 505));
    EXPECT_EQ(g->rightMonster->position(), eng::Vec2(815, 505));
    EXPECT_EQ(g->leftHand->position(), eng::Vec2(209, 505));
    EXPECT_EQ(g->rightHand->position(), eng::Vec2(805, 505));
    EXPECT_EQ(g->leftBoard->position(), eng::Vec2(210, 428));  // moved for the first pair
    EXPECT_EQ(g->rightBoard->position(), eng::Vec2(814, 428));
    EXPECT_EQ(g->leftMark->position(), eng::Vec2(210, 429));
    ASSERT_EQ(events("effect").size(), 2u);
    // Index 0 is the lion's opening line, so the sound of the drop comes second.
    EXPECT_EQ(events("effect")[1].str("file"), "game5-xialuo.mp3");
    EXPECT_NEAR(events("effect")[1].t, 0.6, 0.02);
    wait(1.45);  // waiting: a blink 1.3 s after landing
    EXPECT_EQ(g->leftMonster->frameName(), "game5_red_2.png");
    EXPECT_EQ(g->rightMonster->frameName(), "game5_violets_3.png");
    // 4.75 s have now passed. The lion may be in either of two idle frames, so both are accepted.
    wait(2.3);  // the lion stops talking after 4.5 s
    std::string lion = g->lion->frameName();
    EXPECT_TRUE(lion == "G3lion0003.png" || lion == "G3lion0004.png") << lion;
}

TEST_F(MonsterTest, NothingCanBePickedUpBeforeTheFirstLayoutAtFivePointOne) {
    // Just short of the layout at 5.1 s. The taps go where the middles of the candidates will be:
    // feet at y 76 plus 48 is 124.
    wait(5.0);
    EXPECT_TRUE(game()->turnWords.empty());
    tap(360, 124);
    tap(670, 124);
    EXPECT_EQ(game()->draggedTag, -1);
    EXPECT_EQ(count("game5-dianji.mp3"), 0);
    wait(0.1);
    ASSERT_EQ(game()->turnWords.size(), 2u);
    // Compared in sorted order, because it is not fixed which candidate stands on which plate.
    EXPECT_EQ(candidateXs(), (std::vector<float>{360, 670}));
    for (auto& w : game()->turnWords) EXPECT_EQ(w->position().y, 76);
    eng::Sprite* target = word(game()->targetTag);
    EXPECT_EQ(target->position(), targetOnRight() ? eng::Vec2(812, 387) : eng::Vec2(210, 387));
    // The question mark stands on the missing character's side.
    EXPECT_EQ(game()->leftMark->visible(), targetOnRight());
    EXPECT_EQ(game()->rightMark->visible(), !targetOnRight());
    // The reminder will flash where the right answer stands.
    EXPECT_EQ(game()->warnPosition, partner()->position());
    wait(0.3);
    EXPECT_EQ(node({60})->position(), eng::Vec2(362, 65.5f));
    EXPECT_EQ(node({61})->position(), eng::Vec2(673, 65.5f));
    EXPECT_FLOAT_EQ(node({61})->scaleY(), 1.0f);

    // The word is spoken now and every 8 s; the reminder flashes every 10 s.
    int w = (game()->targetTag - game()->targetTag % 2 - 30) / 2;
    int spoken = count(game()->wordVoices[size_t(w)]);
    EXPECT_EQ(spoken, 1);
    wait(8);
    EXPECT_EQ(count(game()->wordVoices[size_t(w)]), 2);
    // 10.3 s after the layout, just past the first reminder.
    wait(2);
    eng::Node* reminder = game()->childByTag(999);
    ASSERT_TRUE(reminder);
    // The flash after a wrong answer uses tag 999 too, but at depth 101; the depth tells the two
    // apart.
    EXPECT_EQ(reminder->zOrder(), 888);
    EXPECT_EQ(reminder->position(), game()->warnPosition);
}

TEST_F(MonsterTest, OnlyDropsInsideTheQuestionMarksZoneAreJudgedEdgesIncluded) {
    ASSERT_TRUE(waitForLayout());
    // Just outside the zone of this turn: back to the plate without judgement.
    for (int i = 0; i < 4; ++i) {
        // An unjudged drop leaves the turn open, so all four sides are tried on the same zone,
        // each missed by half a unit.
        bool left = targetOnRight();
        float x0 = left ? 71 : 610, x1 = left ? 378 : 971, mid = (x0 + x1) / 2;
        const eng::Vec2 outside[] = {
            {x0 - 0.5f, 400}, {x1 + 0.5f, 400}, {mid, 279.5f}, {mid, 589.5f}};
        eng::Sprite* w = distractor();
        eng::Vec2 start = w->position();
        dragTo(w, outside[i]);
        EXPECT_EQ(game()->draggedTag, -1);
        EXPECT_FLOAT_EQ(w->scale(), 1.0f);
        // Long enough for the flight back; dragging opens again only when it is over.
        wait(0.35);
        EXPECT_EQ(w->position(), start) << i;
        EXPECT_TRUE(game()->dragOpen);
        EXPECT_FALSE(judged()) << i;
    }
    // Each corner of both zones is inside: it judges (here, a wrong character).
    std::vector<eng::Vec2> leftCorners = {{71, 280}, {378, 589}};
    std::vector<eng::Vec2> rightCorners = {{610, 280}, {971, 589}};
    // The side changes by chance, so turns are played until both lists are empty. The cap of 40
    // keeps an unlucky run finite, and the check after the loop reports it.
    for (int turn = 0; turn < 40 && !(leftCorners.empty() && rightCorners.empty()); ++turn) {
        ASSERT_TRUE(waitForLayout());
        auto& corners = targetOnRight() ? leftCorners : rightCorners;
        if (corners.empty()) {  // this side is done: a wrong drop anywhere in it for a new turn
            dragTo(distractor(), questionZone());
            continue;
        }
        // Cleared so that the count of one belongs to this drop alone.
        clearTrace();
        eng::Vec2 corner = corners.back();
        dragTo(distractor(), corner);
        EXPECT_EQ(count("game5-wrong.mp3"), 1) << corner.x << ", " << corner.y;
        corners.pop_back();
    }
    EXPECT_TRUE(leftCorners.empty() && rightCorners.empty());
    EXPECT_EQ(game()->rightCount, 0);
}

TEST_F(MonsterTest, TheRightCharacterOnTheBoardsMonsterOnlyGoesBackAndOneIsHeldAtATime) {
    ASSERT_TRUE(waitForLayout());
    eng::Sprite* right = partner();
    eng::Sprite* other = distractor();
    eng::Vec2 start = right->position();
    eng::Vec2 g = grip(right);
    down(g.x, g.y);
    EXPECT_EQ(game()->draggedTag, right->tag());
    EXPECT_FLOAT_EQ(right->scale(), 1.3f);
    EXPECT_EQ(game()->dragStart, start);
    eng::Vec2 o = grip(other);
    // Sent straight to the director, because this touch needs its own id while the first finger
    // stays down. Neither its press nor its lift may disturb the held character.
    eng::Director::shared().touchBegan(2, o);  // a second finger on another candidate
    eng::Director::shared().touchEnded(2, o);
    EXPECT_EQ(game()->draggedTag, right->tag());
    EXPECT_EQ(count("game5-dianji.mp3"), 1);
    move(boardZone().x, boardZone().y);
    // The held character's position follows the finger plus ten; it does not keep the 48 between
    // its feet and the point where it was gripped.
    EXPECT_EQ(right->position(), boardZone() + eng::Vec2(0, 10));
    up(boardZone().x, boardZone().y);
    EXPECT_FALSE(judged());
    // While it flies back nothing can be picked up.
    down(o.x, o.y);
    EXPECT_EQ(game()->draggedTag, -1);
    up(o.x, o.y);
    wait(0.3);
    EXPECT_EQ(right->position(), start);
    EXPECT_EQ(game()->rightCount, 0);
    // The earlier drop was not judged, so the same character can still win this turn.
    dragTo(right, questionZone());
    EXPECT_EQ(game()->rightCount, 1);
}

TEST_F(MonsterTest, AWrongCharacterFliesBackTheRightOneFlashesAndTheSameSizeFollows) {
    ASSERT_TRUE(waitForLayout());
    // All three are fetched now: the drop empties turnWords, which distractor() reads, and the
    // next turn picks a new target.
    eng::Sprite* wrong = distractor();
    eng::Sprite* right = partner();
    eng::Sprite* target = word(game()->targetTag);
    eng::Vec2 start = wrong->position();
    clearTrace();
    dragTo(wrong, questionZone());
    EXPECT_EQ(effects(), (std::vector<std::string>{"game5-dianji.mp3", "game5-wrong.mp3"}));
    EXPECT_FALSE(game()->leftMark->visible() || game()->rightMark->visible());
    EXPECT_TRUE(game()->turnWords.empty());
    EXPECT_EQ(game()->hintPosition, right->position());
    // The flash is looked for one frame later, not at the moment of the drop.
    frames(1);
    eng::Node* hint = game()->childByTag(999);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->zOrder(), 101);
    EXPECT_EQ(hint->position(), game()->hintPosition);
    wait(0.34);
    EXPECT_FLOAT_EQ(right->scale(), 1.2f);
    EXPECT_EQ(wrong->position(), start);
    wait(0.2);
    ASSERT_EQ(effects().size(), 3u);
    // rfind with position 0 tests for a prefix; the lion has more than one line for a mistake.
    EXPECT_EQ(effects()[2].rfind("tavi-wrong", 0), 0u) << effects()[2];
    wait(0.5);  // 1.05 s: faces, a cry, the board's character gone
    EXPECT_FALSE(target->visible());
    EXPECT_EQ(game()->leftMonster->frameName(), "game5_red_2.png");
    ASSERT_EQ(effects().size(), 4u);
    EXPECT_EQ(effects()[3].rfind("game5-wrong", 0), 0u);
    // The judgement sound shares the prefix, so it has to be ruled out for this to be a monster's
    // cry.
    EXPECT_NE(effects()[3], "game5-wrong.mp3");
    wait(0.5);
    EXPECT_FALSE(wrong->visible());
    EXPECT_FALSE(right->visible());
    wait(0.6);
    EXPECT_FLOAT_EQ(node({60})->scaleY(), 0);
    ASSERT_TRUE(waitForLayout());
    // First layout at 5.1 s, 0.1 s for the drag and 3.2 s until the next layout: about 8.4 s.
    EXPECT_NEAR(eng::Director::shared().time(), 5.1 + 0.1 + 3.2, 0.1);
    // Still two candidates, as the size of a turn grows with right answers and not with turns
    // played.
    EXPECT_EQ(game()->turnWords.size(), 2u);
    EXPECT_EQ(game()->rightCount, 0);
}

TEST_F(MonsterTest, ARightWordComesTogetherTheMonstersJumpAndNewOnesDropIn) {
    ASSERT_TRUE(waitForLayout());
    eng::Sprite* dragged = partner();
    eng::Sprite* target = word(game()->targetTag);
    eng::Sprite* other = distractor();
    // Kept from before the drop, since targetTag changes with the next turn.
    bool dropLeft = targetOnRight();
    // The drag takes about 0.1 s, so t0 is close to the moment of release, and the times below
    // count from it.
    double t0 = eng::Director::shared().time() + 0.1;
    clearTrace();
    dragTo(dragged, questionZone());
    OVMonsterScene* g = game();
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_EQ(dragged->position(), dropLeft ? eng::Vec2(206, 387) : eng::Vec2(813, 387));
    EXPECT_FLOAT_EQ(dragged->scale(), 1.0f);
    EXPECT_FALSE(dropLeft ? g->leftMark->visible() : g->rightMark->visible());
    wait(0.75);
    // The even tag is the first half. It must end on the left, at x 440, whether it was dragged or
    // was already on the board, so that the word reads in order.
    eng::Sprite* first = dragged->tag() % 2 == 0 ? dragged : target;
    eng::Sprite* second = first == dragged ? target : dragged;
    EXPECT_EQ(first->position(), eng::Vec2(440, 261));
    EXPECT_EQ(second->position(), eng::Vec2(588, 261));
    EXPECT_EQ(g->leftBoard->position(), dropLeft ? eng::Vec2(443, 301) : eng::Vec2(590, 301));
    EXPECT_EQ(g->rightBoard->position(), dropLeft ? eng::Vec2(590, 301) : eng::Vec2(443, 301));
    EXPECT_FALSE(g->leftHand->visible());
    wait(0.3);  // 1.05 s
    EXPECT_FALSE(other->visible());
    EXPECT_TRUE(node({1000})->visible());
    wait(1.2);  // 2.25 s: the monsters have met, in a puff
    EXPECT_EQ(g->leftMonster->position(), eng::Vec2(325, 505));
    EXPECT_EQ(g->rightMonster->position(), eng::Vec2(690, 505));
    EXPECT_FALSE(first->visible());
    wait(1.7);  // 3.95 s: gone and back in their places
    EXPECT_EQ(g->leftMonster->scale(), 0);
    // Monsters and boards are parked 468 above their places, 505 + 468 = 973 and 428 + 468 = 896,
    // ready to drop in again.
    EXPECT_EQ(g->leftMonster->position(), eng::Vec2(209, 973));
    EXPECT_EQ(g->rightBoard->position(), eng::Vec2(814, 896));
    wait(0.6);  // 4.55 s: the next pair, yellow and red
    EXPECT_EQ(g->leftMonster->frameName(), "game5_yellow_1.png");
    EXPECT_EQ(g->rightMonster->frameName(), "game5_red_1.png");
    EXPECT_EQ(g->rightHand->frameName(), "game5_red_shou.png");
    EXPECT_EQ(g->leftMonster->scale(), 1);
    ASSERT_TRUE(waitForLayout());
    EXPECT_NEAR(eng::Director::shared().time() - t0, 6.9, 0.05);

    std::vector<std::pair<std::string, double>> timeline;
    for (auto& e : events("effect")) timeline.push_back({e.str("file"), e.t - t0});
    // Gives the time of the nth playing of a file, counting from 0; nth goes down only on a
    // matching name. A missing sound gives -1, which fails each check below.
    auto at = [&](const std::string& file, int nth = 0) {
        for (auto& [f, t] : timeline)
            if (f == file && nth-- == 0) return t;
        return -1.0;
    };
    EXPECT_NEAR(at("game5-right.mp3"), 0.0, 0.02);
    EXPECT_NEAR(at("game5-right.mp3", 1), 2.0, 0.02);
    EXPECT_NEAR(at("game5-jump.mp3"), 0.7, 0.02);
    EXPECT_NEAR(at("game5-jump.mp3", 1), 0.7, 0.02);
    EXPECT_NEAR(at("game2-xingxing.mp3"), 1.4, 0.02);
    EXPECT_NEAR(at("game5-xialuo.mp3"), 5.1, 0.02);
    // The line of praise varies, so it is found by its prefix and by its time, 0.5 s after the
    // drop.
    bool praised = false;
    for (auto& [f, t] : timeline)
        praised |= f.rfind("tavi-right", 0) == 0 && std::abs(t - 0.5) < 0.02;
    EXPECT_TRUE(praised);
}

TEST_F(MonsterTest, TurnsGrowToThreeAfterThreeRightWordsAndToFourAfterSix) {
    // Three right words move the game from two candidates to three; the loop further down brings
    // it to six words and four candidates.
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(candidateXs(), (std::vector<float>{293, 514, 727}));
    wait(0.3);
    for (int i = 0; i < 3; ++i) {
        const float xs[] = {297, 520, 731};
        EXPECT_EQ(node({60 + i})->position(), eng::Vec2(xs[i], 65.5f));
        EXPECT_FLOAT_EQ(node({60 + i})->scaleY(), 1.0f);
    }
    // The fourth stays flat, which shows that exactly three are open.
    EXPECT_FLOAT_EQ(node({63})->scaleY(), 0);
    EXPECT_EQ(game()->leftMonster->frameName(), "game5_blue_1.png");
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    // Also confirms that each of the six answers was really judged right.
    EXPECT_EQ(game()->rightCount, 6);
    EXPECT_EQ(candidateXs(), (std::vector<float>{294, 439, 585, 727}));
}

TEST_F(MonsterTest, TenRightWordsWinBrushThirteenAndTheRewardLeadsToTheStorysMenu) {
    // Collects the side of each question, to show that both kinds of turn come up within the ten.
    std::set<bool> sides;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(waitForLayout()) << i;
        sides.insert(targetOnRight());
        EXPECT_EQ(game()->leftMark->visible(), targetOnRight());
        EXPECT_EQ(game()->rightMark->visible(), !targetOnRight());
        // After the last pass the trace starts at the winning drop, which the sound checks below
        // rely on.
        clearTrace();
        dragTo(partner(), questionZone());
        ASSERT_EQ(game()->rightCount, i + 1);
    }
    EXPECT_EQ(sides.size(), 2u);  // either half of a word can be the one asked for
    EXPECT_FALSE(game()->touchEnabled());
    wait(0.6);
    bool ended = false;
    for (auto& e : effects()) ended |= e.rfind("taviend-", 0) == 0;
    EXPECT_TRUE(ended);
    // 3.9 s after the drop the tenth star is out but the reward is not; 0.2 s later it is.
    wait(3.3);
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    EXPECT_TRUE(node({1009})->visible());
    wait(0.2);
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, 13);
    EXPECT_EQ(reward->rewardGameCode, 1);
    // Reloaded first, so the unlock is checked against the stored settings and not just those in
    // memory.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(13));
    // After an ordinary right word new monsters drop in at about 5.1 s. By now more than 9 s have
    // passed since the last one, so silence means that none are coming.
    wait(5);
    EXPECT_EQ(count("game5-xialuo.mp3"), 0);  // no more monsters
    EXPECT_EQ(game()->turnWords.size(), 0u);

    tap(414, 389);
    expectHomeAfterGame("OVMonsterScene");
}

TEST_F(MonsterTest, ACharacterHeldWhenThePauseDialogOpensIsDroppedAndPlayGoesOn) {
    ASSERT_TRUE(waitForLayout());
    eng::Sprite* right = partner();
    eng::Vec2 start = right->position();
    eng::Vec2 g = grip(right);
    down(g.x, g.y);
    move(boardZone().x, boardZone().y);
    back();  // the dialog takes the game's touch while the finger is still down
    EXPECT_EQ(game()->draggedTag, -1);
    EXPECT_FALSE(judged());
    // Lets the dialog finish its slide, so that its continue button is in place for the tap below.
    wait(1);
    up(boardZone().x, boardZone().y);  // the lost finger lifts under the dialog
    tap(606, 384);                     // continue
    wait(1);
    // The character is back on its plate and the turn is still open, so the same answer can be
    // given again.
    EXPECT_EQ(right->position(), start);
    dragTo(right, questionZone());
    EXPECT_EQ(game()->rightCount, 1);
}
