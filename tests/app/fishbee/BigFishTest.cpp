/*
 * Plays the fish game from the opening to the reward by touching word boards, and checks where the
 * fish and boards are, what sounds and when. Each turn takes fish and boards from two pools, lets
 * the fish swim in, then lays the boards on them and opens answers. The fixture finds the right
 * and a wrong board from targetWord, so tests do not depend on the word drawn. An answer returns
 * the turn's sprites to the pools at once while their animations still run, so tests keep plain
 * pointers taken before the touch.
 */
#include <algorithm>
#include <set>

#include "GameTest.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "games/OVBigFishEatScene.h"

namespace {

const eng::Vec2 kVoiceButton{958, 723};

class BigFishTest : public GameTest<OVBigFishEatScene> {
  protected:
    eng::Sprite* board(int tag) const { return sprite(tag); }
    // Boards carry tags 30 to 37, so word 3 is tag 33. Until the first question targetWord is -1,
    // which gives 29 and no board; wait for the question first.
    eng::Sprite* rightBoard() const { return board(30 + game()->targetWord); }
    // Returns the first board of the turn that is not the answer, or null when the turn has no
    // boards, as right after an answer.
    eng::Sprite* wrongBoard() const {
        for (auto& b : game()->turnBoards)
            if (b.get() != rightBoard()) return b.get();
        return nullptr;
    }
    // Steps until the boards of a turn are out and answers are open.
    bool waitForAsk(double limit = 10) {
        // An answer closes answerOpen and empties turnBoards, so a call right after one waits for
        // the next turn instead of returning at once.
        return waitFor([&] { return game()->answerOpen && !game()->turnBoards.empty(); }, limit);
    }
    void answerRight() {
        ASSERT_TRUE(waitForAsk());
        touch(rightBoard());
    }
    // A set drops the order in which sprites were drawn from the pool. Two sprites on the same
    // spot would merge into one entry, so comparing with the expected set also catches overlaps.
    std::set<std::pair<float, float>> positions(
        const std::vector<eng::Ref<eng::Sprite>>& list) const {
        std::set<std::pair<float, float>> out;
        for (auto& s : list) out.insert({s->position().x, s->position().y});
        return out;
    }
    using Places = std::set<std::pair<float, float>>;
    // The same places within a pixel (a frame of swimming).
    static bool near(const Places& a, const Places& b) {
        // Both sets are sorted by x first, so walking them side by side pairs the right places as
        // long as the expected x values lie well over a pixel apart, such as 1114 and 1191. The
        // size check keeps the second iterator in range.
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (std::abs(i->first - j->first) > 1 || std::abs(i->second - j->second) > 1)
                return false;
        return true;
    }
};

}  // namespace

TEST_F(BigFishTest, BuildsTheUnderwaterStage) {
    OVBigFishEatScene* g = game();
    ASSERT_TRUE(g);
    expectOpened("OVBigFishEatScene", "game2-beijingyin.mp3", {"game2-tavi.mp3"}, true);
    EXPECT_TRUE(g->touchEnabled());

    const struct {
        const eng::Sprite* sprite;
        std::string picture;
        eng::Vec2 position;
        int z;
        float scale;
        bool visible;
    } pieces[] = {
        {g->backgroundA.get(), "game2_bg1.jpg", {512, 384}, 5, 1, true},
        {g->backgroundB.get(), "game2_bg.jpg", {-512, 384}, 5, 1, true},
        {g->lion.get(), "game2_waitlion1.png", {900, 92}, 10, 0.55f, true},
        {g->spitBubble.get(), "game2pao0001.png", {-100, -100}, 10, 1, false},
        {g->voiceButton.get(), "vb.png", {958, 723}, 7, 1, true},
        {g->bigFish.get(), "bfish0001.png", {1302, 601}, 35, 0.6f, true},
    };
    for (auto& p : pieces) {
        ASSERT_TRUE(p.sprite) << p.picture;
        // A sprite made from its own picture has a file name; one cut from an atlas has an empty
        // file and is known by its frame name.
        EXPECT_EQ(p.sprite->file().empty() ? p.sprite->frameName() : p.sprite->file(), p.picture);
        EXPECT_EQ(p.sprite->position(), p.position) << p.picture;
        EXPECT_EQ(p.sprite->zOrder(), p.z) << p.picture;
        EXPECT_FLOAT_EQ(p.sprite->scale(), p.scale) << p.picture;
        EXPECT_EQ(p.sprite->visible(), p.visible) << p.picture;
    }
    for (int i = 0; i < 5; ++i) {
        auto* fish = board(20 + i);
        ASSERT_TRUE(fish);
        // Fish pictures use odd numbers only: fish 0 shows sfish0001.png and fish 4 shows
        // sfish0009.png.
        EXPECT_EQ(fish->frameName(), "sfish000" + std::to_string(2 * i + 1) + ".png");
        EXPECT_EQ(fish->position(), eng::Vec2(1224, 0));
        EXPECT_EQ(fish->zOrder(), 30);
    }
    EXPECT_EQ(g->fishPool.size(), 5u);
    for (int k = 0; k < 8; ++k) {
        auto* b = board(30 + k);
        ASSERT_TRUE(b);
        // The picture number is one more than the word: tag 30, word 0, shows word0001.png.
        EXPECT_EQ(b->frameName(), "word000" + std::to_string(k + 1) + ".png");
        EXPECT_EQ(b->position(), eng::Vec2(-100, -100));
        EXPECT_EQ(b->zOrder(), 45);
    }
    EXPECT_EQ(g->boardPool.size(), 8u);
    EXPECT_EQ(g->wordVoices.front(), "game2-qing.mp3");
    EXPECT_EQ(g->wordVoices.back(), "game2-xiao.mp3");
    for (int tag = 80; tag <= 89; ++tag) {
        eng::Node* bubble = node({tag});
        ASSERT_TRUE(bubble) << tag;
        EXPECT_EQ(bubble->zOrder(), 10);
        // Place and size of the bubbles vary, so only their ranges are checked; the upper ends of
        // the places are left out. They start below the bottom edge.
        EXPECT_GE(bubble->position().x, 50);
        EXPECT_LT(bubble->position().x, 950);
        EXPECT_GE(bubble->position().y, -80);
        EXPECT_LT(bubble->position().y, -30);
        float s = bubble->scale();
        EXPECT_TRUE(s > 0.39f && s < 0.71f) << s;
    }
    const struct {
        int tag;
        eng::Vec2 position;
        float scale;
    } weeds[] = {
        {666, {93, 62}, 1}, {667, {282, 62}, 1}, {668, {487, 45}, 0.8f}, {669, {695, 62}, 1.1f}};
    for (auto& w : weeds) {
        eng::Node* weed = node({w.tag});
        ASSERT_TRUE(weed) << w.tag;
        EXPECT_EQ(weed->position(), w.position);
        EXPECT_FLOAT_EQ(weed->scale(), w.scale);
        EXPECT_EQ(weed->zOrder(), 19);
        // A running action is the sign that the weed sways; its motion itself is not followed.
        EXPECT_GT(weed->actionCount(), 0u);
    }
    wait(0.3);  // the lion idles
    EXPECT_EQ(g->lion->frameName(), "game2_waitlion2.png");
}

TEST_F(BigFishTest, TheBackgroundsScrollRightWithoutEndTheFirstLegTwiceAsFast) {
    OVBigFishEatScene* g = game();
    wait(5);
    // The first leg covers 1024 in 10 s, so after 5 s both pictures have moved 512: A from 512 to
    // 1024 and B from -512 to 0.
    EXPECT_NEAR(g->backgroundA->position().x, 1024, 1);
    EXPECT_NEAR(g->backgroundB->position().x, 0, 1);
    wait(5.5);  // A came round to the left, B moves on from the middle, both slower
    // At 10 s A has left on the right and restarts at -512 while B stands in the middle. From
    // there 1024 takes 20 s, so the remaining half second adds 25.6 to each.
    EXPECT_NEAR(g->backgroundA->position().x, -512 + 1024 * 0.5 / 20, 2);
    EXPECT_NEAR(g->backgroundB->position().x, 512 + 1024 * 0.5 / 20, 2);
    wait(20);
    // One slow leg later the two have changed places, again half a second into the leg. The pair
    // stays 1024 apart, which keeps the stage covered without a gap.
    EXPECT_NEAR(g->backgroundA->position().x, 512 + 1024 * 0.5 / 20, 2);
    EXPECT_NEAR(g->backgroundB->position().x, -512 + 1024 * 0.5 / 20, 2);
    EXPECT_EQ(g->backgroundA->position().y, 384);
}

TEST_F(BigFishTest, TheFirstTurnSwimsInFromTheRightAndAsksThreeSecondsLater) {
    OVBigFishEatScene* g = game();
    wait(2.9);
    EXPECT_TRUE(g->turnFish.empty());
    tap(kVoiceButton.x, kVoiceButton.y);  // nothing to repeat yet
    // The one sound in the trace is the voice of the opening; the button adds nothing because no
    // word has been asked.
    EXPECT_EQ(effects().size(), 1u);
    EXPECT_EQ(g->targetWord, -1);
    wait(0.1);
    ASSERT_EQ(g->turnFish.size(), 2u);
    // The fish start 920 to the right of their places, 194 + 920 = 1114 and 271 + 920 = 1191, and
    // cover that in 3 s.
    EXPECT_TRUE(near(positions(g->turnFish), Places{{1114, 349}, {1191, 568}}));
    EXPECT_TRUE(g->turnBoards.empty());
    EXPECT_EQ(g->fishPool.size(), 3u);
    wait(2.9);  // 5.9 s: still swimming, nothing to touch yet
    EXPECT_FALSE(g->answerOpen);
    ASSERT_TRUE(waitForAsk(0.2));
    double asked = now();
    EXPECT_NEAR(asked, 6.0, 0.02);
    EXPECT_EQ(positions(g->turnFish), (Places{{194, 349}, {271, 568}}));
    EXPECT_EQ(g->bigFish->position(), eng::Vec2(761, 429));
    // A board lies a little off the middle of its fish: (207, 348) on the fish at (194, 349) and
    // (285, 564) on the one at (271, 568).
    EXPECT_EQ(positions(g->turnBoards), (Places{{285, 564}, {207, 348}}));
    // Two of the eight boards are in play and so missing from the pool.
    EXPECT_EQ(g->boardPool.size(), 6u);
    for (auto& b : g->turnBoards) EXPECT_TRUE(b->visible());
    ASSERT_GE(g->targetWord, 0);
    const std::string voice = g->wordVoices[size_t(g->targetWord)];
    EXPECT_EQ(effects().back(), voice);
    EXPECT_TRUE(std::any_of(g->turnBoards.begin(), g->turnBoards.end(),
                            [&](auto& b) { return b->tag() == 30 + g->targetWord; }));

    // The voice button speaks now and restarts the 8 s repeat.
    wait(3);
    tap(kVoiceButton.x, kVoiceButton.y);
    wait(10);
    auto spoken = times(voice, asked);
    // Spoken at 0, at 3 when the button is tapped, and at 11. Had the button not restarted the
    // repeat, the word would have come at 8 instead.
    ASSERT_EQ(spoken.size(), 3u);
    EXPECT_NEAR(spoken[1], 3.0, 0.02);
    EXPECT_NEAR(spoken[2], 11.0, 0.02);
    // The reminder, 10 s after asking: the right board pulses and it shakes twice.
    auto shakes = times("game2-shandong.mp3", asked);
    // The tap at 3 s moves the voice but not the reminder, which still comes 10 s after the
    // question and shakes again 0.8 s later.
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_NEAR(shakes[0], 10.0, 0.02);
    EXPECT_NEAR(shakes[1], 10.8, 0.02);
    EXPECT_TRUE(rightBoard()->visible());
    EXPECT_EQ(g->rightCount, 0);
}

TEST_F(BigFishTest, ARightBoardFeedsItsFishToTheBigFishAndEarnsAStar) {
    ASSERT_TRUE(waitForAsk());
    OVBigFishEatScene* g = game();
    eng::Sprite* right = rightBoard();
    eng::Sprite* wrong = wrongBoard();
    // The board lies on the fish that carries it: board 1 on slot 2, board 2 on slot 1.
    eng::Vec2 fishUnder =
        right->position() == eng::Vec2(285, 564) ? eng::Vec2(271, 568) : eng::Vec2(194, 349);
    eng::Sprite* eaten = nullptr;
    eng::Sprite* spared = nullptr;
    // The conditional picks which of the two pointers to set, so one pass sorts both fish. This
    // relies on the first layout having exactly two fish.
    for (auto& f : g->turnFish) (f->position() == fishUnder ? eaten : spared) = f.get();
    ASSERT_TRUE(eaten && spared);
    double t0 = now();
    clearTrace();
    touch(right);
    touch(wrong);  // a second board right after counts for nothing
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_FALSE(g->answerOpen);
    EXPECT_TRUE(g->lastRight);
    EXPECT_EQ(g->eatPosition, fishUnder);
    // The turn's lists empty and the pools are full again at the touch, although the board and the
    // fish still have seconds of animation to go.
    EXPECT_TRUE(g->turnBoards.empty());
    EXPECT_TRUE(g->turnFish.empty());
    EXPECT_EQ(g->boardPool.size(), 8u);
    EXPECT_EQ(g->fishPool.size(), 5u);
    EXPECT_EQ(effects().front(), "game2-right.mp3");
    EXPECT_EQ(count("game2-wrong.mp3"), 0);

    wait(0.6);  // 0.63 s: the board has gone to the big fish's mouth, the other hid
    // The mouth is 21 above the middle of the big fish, 429 + 21 = 450.
    EXPECT_EQ(right->position(), eng::Vec2(761, 450));
    EXPECT_FALSE(wrong->visible());
    EXPECT_TRUE(playedWithPrefix("tavi-right", t0, 0.5));
    wait(0.3);  // 0.93 s: the first sparkle at the mouth
    eng::Node* sparkle = g->childByTag(999);
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->position(), eng::Vec2(761, 450));
    EXPECT_EQ(sparkle->zOrder(), 101);
    wait(1.0);  // 1.93 s: the spared fish swims off
    // The conditional gives the spared fish's own starting x: if the eaten one was at 194, the
    // spared one began at 271. Being below that means it is moving left.
    EXPECT_LT(spared->position().x, fishUnder.x == 194 ? 271 : 194);
    EXPECT_EQ(eaten->position(), fishUnder);
    wait(0.9);  // 2.83 s: the big fish has darted to the small one
    // The big fish stops 130 to the right of its prey, so that its mouth and not its middle
    // reaches it: for a fish at 271 it stands at 401.
    EXPECT_EQ(g->bigFish->position(), eng::Vec2(fishUnder.x + 130, fishUnder.y));
    EXPECT_FALSE(right->visible());
    wait(0.3);  // 3.13 s: eaten, a burp and a bubble, the first star
    // The eaten fish is back in the pool, so the turn that starts 3 s after the answer may draw
    // it. Its scale is then 1 again; otherwise it stays shrunk at 0.
    bool again = std::any_of(g->turnFish.begin(), g->turnFish.end(),
                             [&](auto& f) { return f.get() == eaten; });
    EXPECT_FLOAT_EQ(eaten->scale(), again ? 1.0f : 0.0f);  // placed anew if picked again
    EXPECT_TRUE(node({1000})->visible());
    EXPECT_TRUE(g->spitBubble->visible());
    EXPECT_EQ(g->bigFish->frameName(), "bfish0001.png");
    EXPECT_NEAR(times("game2-dage.mp3", t0).at(0), 3.1, 0.03);
    wait(0.6);  // 3.73 s: the bubble has risen and is parked
    EXPECT_FALSE(g->spitBubble->visible());
    EXPECT_EQ(g->spitBubble->position(), eng::Vec2(533, 423));

    // The next two fish come from the left, 3 s after the answer.
    EXPECT_EQ(positions(g->turnFish).size(), 2u);
    for (auto& f : g->turnFish) EXPECT_LT(f->position().x, 271);
    ASSERT_TRUE(waitForAsk());
    // 6.5 s from answer to question: fish set out after 3 s and the question follows 3.5 s later.
    EXPECT_NEAR(now() - t0, 6.5, 0.03);
    EXPECT_EQ(positions(g->turnFish), (Places{{194, 349}, {271, 568}}));
    EXPECT_EQ(g->bigFish->position(), eng::Vec2(761, 429));
    EXPECT_FLOAT_EQ(g->bigFish->scale(), 0.6f);
    EXPECT_NEAR(times("game2-xingxing.mp3", t0).at(0), 3.4, 0.03);
    // One right answer is too few for the big fish to grow, so its growing sound must be missing.
    EXPECT_EQ(times("game2-bianda.mp3", t0).size(), 0u);
}

TEST_F(BigFishTest, AWrongBoardFlashesTheRightOneAndTheFirstLayoutStartsAgain) {
    ASSERT_TRUE(waitForAsk());
    OVBigFishEatScene* g = game();
    eng::Sprite* right = rightBoard();
    eng::Sprite* wrong = wrongBoard();
    eng::Vec2 hint = right->position();
    // Keeps the fish of this turn by pointer, since turnFish is filled with others before the test
    // ends.
    std::vector<eng::Sprite*> fish;
    for (auto& f : g->turnFish) fish.push_back(f.get());
    double t0 = now();
    clearTrace();
    touch(wrong);
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_FALSE(g->lastRight);
    EXPECT_EQ(g->hintPosition, hint);
    EXPECT_TRUE(g->turnBoards.empty());
    // The verdict and the first shake of the right board sound together at the touch.
    EXPECT_EQ(effects(), (std::vector<std::string>{"game2-wrong.mp3", "game2-shandong.mp3"}));
    wait(0.43);
    EXPECT_NEAR(right->scale(), 1.3f, 0.02);
    EXPECT_FLOAT_EQ(wrong->scale(), 1.0f);
    wait(0.2);  // 0.63 s: the hint sparkle where the right board stands
    EXPECT_TRUE(playedWithPrefix("tavi-wrong", t0, 0.5));
    eng::Node* sparkle = g->childByTag(999);
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->position(), hint);
    wait(1.2);  // 1.82 s: every board has hidden; the fish start to swim off
    EXPECT_FALSE(right->visible());
    EXPECT_FALSE(wrong->visible());
    auto shakes = times("game2-shandong.mp3", t0);
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_NEAR(shakes[1], 0.8, 0.02);
    wait(0.9);
    // 194 is the leftmost place of the turn, so both fish must have left their places to the left.
    for (auto* f : fish) EXPECT_LT(f->position().x, 194);
    EXPECT_EQ(node({1000})->visible(), false);

    // 3 s after: the first layout again, from the right, stopping the swim-off.
    wait(0.3);
    ASSERT_EQ(g->turnFish.size(), 2u);
    // Compared within a pixel, because the fish may already have swum for a frame. Fish still
    // swimming off from the last turn would end up elsewhere.
    EXPECT_TRUE(near(positions(g->turnFish), Places{{1114, 349}, {1191, 568}}));
    ASSERT_TRUE(waitForAsk());
    // 3 s until the fish set out and 3 s until the question, half a second less than after a right
    // answer.
    EXPECT_NEAR(now() - t0, 6.0, 0.03);
    EXPECT_EQ(positions(g->turnFish), (Places{{194, 349}, {271, 568}}));
    EXPECT_EQ(g->turnBoards.size(), 2u);
    // The hint had swollen the right board to 1.3; if it is drawn again it must be back at 1.
    for (auto& b : g->turnBoards) EXPECT_FLOAT_EQ(b->scale(), 1.0f);
}

TEST_F(BigFishTest, TouchesOffTheBoardsAndWhileFishSwimDoNothing) {
    OVBigFishEatScene* g = game();
    wait(4);  // fish swimming in, boards not yet out
    for (int k = 0; k < 8; ++k) {
        // The spot where a board will lie later. Touching it early must not answer the coming
        // question.
        eng::Vec2 p{285, 564};
        tap(p.x, p.y);
    }
    EXPECT_EQ(effects().size(), 1u);
    ASSERT_TRUE(waitForAsk());
    clearTrace();
    // The points include the middles of the lion, (900, 92), and of the big fish, (761, 429):
    // being on a sprite is not enough, it has to be a board.
    const eng::Vec2 misses[] = {{600, 300}, {900, 92}, {761, 429}, {33 + 200, 737}};
    for (auto m : misses) tap(m.x, m.y);
    EXPECT_TRUE(g->answerOpen);
    EXPECT_TRUE(effects().empty());
    EXPECT_EQ(g->rightCount, 0);
}

TEST_F(BigFishTest, TurnsGrowToThreeFishAfterThreeRightAndFourAfterSixAndTheBigFishGrows) {
    OVBigFishEatScene* g = game();
    for (int i = 0; i < 3; ++i) answerRight();
    // A touch takes one frame, so the answer itself was a frame ago.
    double t3 = now() - kFrame;
    wait(3.6);  // the three fish come from the left and swim 4 s this time
    ASSERT_EQ(g->turnFish.size(), 3u);
    ASSERT_TRUE(waitForAsk());
    // Both halves differ from the smaller turn: fish set out 3.5 s after the third right answer,
    // and the question comes 3.5 s into a swim of 4 s.
    EXPECT_NEAR(now() - t3, 3.5 + 3.5, 0.03);
    EXPECT_EQ(positions(g->turnBoards), (Places{{285, 564}, {207, 348}, {414, 212}}));
    wait(0.5);  // asked 0.5 s before the slower fish arrive
    EXPECT_EQ(positions(g->turnFish), (Places{{194, 349}, {271, 568}, {401, 212}}));
    // The big fish grows by 0.15 at three right answers and again at six: 0.6, 0.75, 0.9.
    EXPECT_FLOAT_EQ(g->bigFish->scale(), 0.75f);
    // The growing sound comes 1 s after the fish of the new turn set out.
    EXPECT_NEAR(times("game2-bianda.mp3", t3).at(0), 3.5 + 1.0, 0.03);

    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForAsk());
    EXPECT_EQ(g->rightCount, 6);
    // Larger turns keep the places of the smaller ones and add to them, so the first three entries
    // match those of the three-fish turn.
    EXPECT_EQ(positions(g->turnBoards), (Places{{285, 564}, {207, 348}, {414, 212}, {433, 439}}));
    wait(0.2);
    EXPECT_EQ(positions(g->turnFish), (Places{{194, 349}, {271, 568}, {401, 212}, {419, 439}}));
    EXPECT_FLOAT_EQ(g->bigFish->scale(), 0.9f);
    // A wrong answer keeps the size.
    touch(wrongBoard());
    ASSERT_TRUE(waitForAsk());
    EXPECT_EQ(g->turnBoards.size(), 4u);
    // Four boards and a count of six show that a wrong answer costs neither progress nor size.
    EXPECT_EQ(g->rightCount, 6);
}

TEST_F(BigFishTest, TenRightAnswersWinBrushEightAndTheRewardLeadsToTheStorysMenu) {
    OVBigFishEatScene* g = game();
    std::set<int> asked;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(waitForAsk()) << i;
        asked.insert(g->targetWord);
        clearTrace();
        touch(rightBoard());
        ASSERT_EQ(g->rightCount, i + 1);
    }
    // As the touch takes one frame, this is the moment of the tenth answer.
    double t0 = now() - kFrame;
    EXPECT_GT(asked.size(), 1u);
    EXPECT_FALSE(g->touchEnabled());
    wait(0.35);
    EXPECT_TRUE(playedWithPrefix("taviend-", t0, 0.3));
    // The closing voice takes the place of the usual praise; both would otherwise speak at the
    // same time. The trace was cleared before the tenth touch, so earlier praise is not counted.
    EXPECT_EQ(count("tavi-right1.mp3") + count("tavi-right2.mp3"), 0);
    wait(3.0);
    EXPECT_TRUE(node({1009})->visible());
    wait(1.5);  // 4.85 s
    // Nothing at 4.85 s and the reward at 5.05 s put its start between the two.
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    EXPECT_TRUE(g->turnFish.empty());  // no new turn
    wait(0.2);
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, 8);
    EXPECT_EQ(reward->rewardGameCode, 3);
    // Loads the settings from storage again, so the unlocked brush is known to have been saved.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(8));
    // By now about 10 s have passed since the answer, well beyond the 3 to 3.5 s after which a
    // further turn would have sent in fish.
    wait(5);
    EXPECT_TRUE(g->turnFish.empty());
    EXPECT_FALSE(g->answerOpen);

    tap(414, 389);
    expectHomeAfterGame("OVBigFishEatScene");
    // The game leaves nothing behind.
    EXPECT_EQ(eng::objects::live<OVBigFishEatScene>(), 0);
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("jdzw_bigFishEat.plist"));
}

TEST_F(BigFishTest, AnAnswerDuringTheRemindersPulseIsNotDisturbedByIt) {
    ASSERT_TRUE(waitForAsk());
    // The reminder starts 10 s after the question, so at 10.2 s the pulse is under way, which the
    // next check makes sure of.
    wait(10.2);  // the right board is pulsing
    ASSERT_GT(rightBoard()->scale(), 1.05f);
    eng::Sprite* right = rightBoard();
    double t0 = now();
    touch(right);
    wait(0.2);  // the pulse stopped with the answer: the board waits at its size
    EXPECT_FLOAT_EQ(right->scale(), 1.0f);
    // Subtracts the time already spent on the touch and the first wait, so the check falls at 1.05
    // s after t0 however many frames those took.
    wait(1.05 - (now() - t0));  // moved to the mouth at 0.6 s, then up to 1.6 by 1.05 s
    EXPECT_NEAR(right->scale(), 1.6f, 0.02);
    EXPECT_EQ(right->position(), eng::Vec2(761, 450));
}

TEST_F(BigFishTest, TheSpitBubbleRisesAlongItsCurveToTheLeftEdgeWhereverTheFishAte) {
    // The curve is absolute: it ends at (-20, 615) whatever the start, never off the top.
    const eng::Vec2 c1{47, 405}, c2{17, 510}, end{-20, 615};
    // Two starts, one of them a place where a fish is eaten and the other far from any, since the
    // end of the curve must not depend on the start. Both runs take about 1.3 s together and
    // finish before the first fish appear at 3 s.
    for (eng::Vec2 start : {eng::Vec2{194, 349}, eng::Vec2{600, 200}}) {
        // A cubic Bezier curve: t = 0 gives start and t = 1 gives end. Halfway the weights are
        // 0.125, 0.375, 0.375 and 0.125, so from (194, 349) the bubble passes about (45.8, 463.6).
        auto curve = [&](float t) {
            float u = 1 - t;
            return start * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) +
                   end * (t * t * t);
        };
        // The bubble takes its start from eatPosition, so it must be set before the call. Setting
        // it by hand spares the test a whole turn.
        game()->eatPosition = start;
        game()->setFirstFrame();
        eng::Sprite* bubble = game()->spitBubble.get();
        for (int i = 1; i <= 35; ++i) {  // 0.6 s is 36 frames; the last one parks it
            frames(1);
            eng::Vec2 want = curve(float(i) / 36);
            EXPECT_NEAR(bubble->position().x, want.x, 0.5) << start.x << " frame " << i;
            EXPECT_NEAR(bubble->position().y, want.y, 0.5) << start.x << " frame " << i;
            // Start and control points all lie lower than 615, and such a curve stays within the
            // span of its points, so the height may reach the end's but not pass it.
            EXPECT_LE(bubble->position().y, end.y) << start.x << " frame " << i;
        }
        // One frame ends the rise and one is spare. The bubble is then hidden at its parking
        // place, ready for the next start.
        frames(2);
        EXPECT_FALSE(bubble->visible());
        EXPECT_EQ(bubble->position(), eng::Vec2(533, 423));
    }
}
