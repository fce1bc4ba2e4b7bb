/*
 * Plays the bubble game from opening to reward on the test clock and compares what is on screen,
 * heard and counted with a fixed timetable. A turn runs through blowing, growing, a spoken
 * character and then open answers; a touch closes it and leads to the next turn or, after the
 * tenth right answer, to the reward. The fixture finds sprites by tag and reads the game's own
 * turn lists, so a target must be looked up before the touch that empties them. Waits add up
 * within a test, which makes each expected time depend on the waits before it.
 */
#include <algorithm>
#include <cmath>

#include "GameTest.h"
#include "drawing/BrushStore.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Object.h"
#include "engine/core/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/Settings.h"
#include "games/OVBubbleScene.h"

namespace {

// The first turn: blown at 6.0 s, spoken at 11.0 s, open at 11.4 s.
constexpr double kFirstBlow = 6.0;
// The character is spoken at 11.0 s and answers open 0.4 s later.
constexpr double kFirstOpen = 11.4;

// A character k from 0 to 5 owns two sprites: its bubble has tag 30 + k and its word tag 40 + k.
// The tests go from one to the other through this fixed distance of 10.
class BubbleTest : public GameTest<OVBubbleScene> {
  protected:
    eng::Sprite* bubble(int k) const { return sprite(30 + k); }
    eng::Sprite* word(int k) const { return sprite(40 + k); }
    eng::Sprite* targetBubble() const { return bubble(game()->targetWord); }
    // Gives the first bubble of the turn that is not the target, or null once the turn list has
    // been emptied. In a two-bubble turn it is the only wrong one.
    eng::Sprite* wrongBubble() const {
        for (auto& b : game()->turnBubbles)
            if (b.get() != targetBubble()) return b.get();
        return nullptr;
    }
    // The limit is in seconds. The default of 12 covers the longest way to an open turn here: 11.4
    // s from the start, 9.4 s after a right touch and 10.1 s after a wrong one.
    bool waitForOpen(double limit = 12) {
        return waitFor([&] { return game()->answerOpen; }, limit);
    }
    // A failed ASSERT returns from this helper alone, so a caller that must stop as well wraps the
    // call in ASSERT_NO_FATAL_FAILURE.
    void answerRight() {
        ASSERT_TRUE(waitForOpen());
        touch(targetBubble());
    }
    // Time of the nth playing of a clip, relative to t0; -1 when absent.
    double at(const std::string& file, double t0, int nth = 0) const {
        // The file is matched by its beginning, so "tavi-right" finds any clip starting that way.
        // The counter drops only on a match, because && stops before it otherwise: with nth = 1
        // the first match lowers it to 0 and the second is returned.
        for (auto& e : events("effect"))
            if (e.str("file").rfind(file, 0) == 0 && nth-- == 0) return e.t - t0;
        return -1;
    }
    int plainBubbles() const {
        int n = 0;
        for (auto& c : game()->children()) n += c->tag() == OVBubbleScene::kPlainBubbleTag;
        return n;
    }
    // Keeps the order of the turn list, so comparing with a literal list also checks which place
    // each bubble took.
    std::vector<eng::Vec2> turnBubblePositions() const {
        std::vector<eng::Vec2> out;
        for (auto& b : game()->turnBubbles) out.push_back(b->position());
        return out;
    }
};

}  // namespace

TEST_F(BubbleTest, BuildsTheMeadowTheFigureAndSixHiddenCharacters) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(g);
    expectOpened("OVBubbleScene", "game6-bgmuisc.mp3", {"game2-tavi.mp3"}, true);
    EXPECT_FALSE(g->answerOpen);
    EXPECT_EQ(g->rightCount, 0);

    struct Piece {
        eng::Sprite* sprite;
        eng::Vec2 position;
        int z;
        float scale;
    };
    const Piece pieces[] = {{g->mascot.get(), {873, 173}, 20, 1.0f},
                            {g->pipe.get(), {735, -104}, 15, 0.67f},
                            {g->speaker.get(), {958, 723}, 7, 1.0f}};
    for (const Piece& p : pieces) {
        ASSERT_TRUE(p.sprite);
        EXPECT_EQ(p.sprite->position(), p.position);
        EXPECT_EQ(p.sprite->zOrder(), p.z);
        EXPECT_FLOAT_EQ(p.sprite->scale(), p.scale);
    }
    EXPECT_EQ(g->pipe->frameName(), "game6_chuigun.png");
    EXPECT_EQ(g->speaker->frameName(), "vb.png");

    const char* bubbles[] = {"game6_hong.png", "game6_huang.png", "game6_lv.png",
                             "game6_zi.png",   "game6_huang.png", "game6_hong.png"};
    const char* voices[] = {"game6-guo.mp3", "game6-ku.mp3",  "game6-san.mp3",
                            "game6-si.mp3",  "game6-tou.mp3", "game6-xiao.mp3"};
    // The bubbles wait at scale 0 and the words wait invisible, so the two kinds are checked
    // differently. Frame names count from 1: k = 0 has "game6_01.png".
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(bubble(k) && word(k)) << k;
        EXPECT_EQ(bubble(k)->frameName(), bubbles[k]);
        EXPECT_EQ(bubble(k)->zOrder(), 30);
        EXPECT_EQ(bubble(k)->scale(), 0);
        EXPECT_EQ(bubble(k)->position(), eng::Vec2(736, 155));
        EXPECT_EQ(word(k)->frameName(), "game6_0" + std::to_string(k + 1) + ".png");
        EXPECT_EQ(word(k)->zOrder(), 35);
        EXPECT_FALSE(word(k)->visible());
        EXPECT_EQ(g->wordVoices[size_t(k)], voices[k]);
    }
    // The first picture of the talking animation is checked after one frame has run, the second
    // 0.3 s later.
    frames(1);
    EXPECT_EQ(g->mascot->frameName(), "game6_s65say1.png");
    wait(0.3);
    EXPECT_EQ(g->mascot->frameName(), "game6_s65say2.png");
}

TEST_F(BubbleTest, TheFirstTurnIsBlownAndOpensOnlyAfterItsFirstReading) {
    OVBubbleScene* g = game();
    // The waits in this test add up to the time in the comments: 3.9 + 0.2 + 1.9 = 6.0 s, and so
    // on to the opening.
    wait(3.9);  // the pipe came up at 3.6 s
    EXPECT_EQ(g->pipe->position(), eng::Vec2(735, 102));
    EXPECT_NEAR(at("game6-chui.mp3", 0), 3.6, 0.02);
    wait(0.2);  // 4.1 s: blowing
    EXPECT_EQ(g->mascot->frameName(), "game6_1.png");
    wait(1.9);  // 6.0 s
    EXPECT_NEAR(at("game6-chui1.mp3", 0), 5.5, 0.02);
    EXPECT_NEAR(at("game6-chuipaopao.mp3", 0), kFirstBlow, 0.02);
    // The number of plain bubbles varies from 4 to 6, so it is kept for comparison with the bursts
    // heard later.
    int blown = plainBubbles();
    EXPECT_GE(blown, 4);
    EXPECT_LE(blown, 6);
    ASSERT_EQ(g->turnBubbles.size(), 2u);
    ASSERT_EQ(g->turnWords.size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(g->turnWords[i]->tag(), g->turnBubbles[i]->tag() + 10);
    // Six characters less the two in this turn leave four free.
    EXPECT_EQ(g->freeBubbles.size(), 4u);
    EXPECT_EQ(g->freeWords.size(), 4u);
    EXPECT_EQ(g->turnWords[0]->position(), eng::Vec2(346, 557));
    EXPECT_EQ(g->turnWords[1]->position(), eng::Vec2(617, 453));
    EXPECT_EQ(g->targetPosition, word(g->targetWord)->position());
    wait(0.6);  // 6.6 s: the blow ends, the figure idles
    EXPECT_EQ(g->mascot->frameName().rfind("game6_s65wait", 0), 0u) << g->mascot->frameName();
    wait(0.4);  // 7.0 s: every bubble has left the pipe for the same patch, turning
    for (auto& c : g->children()) {
        // Keeps the word bubbles, tags 30 to 35, and the plain ones. The words, tags 40 to 45, and
        // the scenery are passed over.
        if (c->tag() < 30 || (c->tag() > 35 && c->tag() != OVBubbleScene::kPlainBubbleTag))
            continue;
        if (c->tag() <= 35 && c->scale() == 0) continue;  // a word bubble not blown this turn
        eng::Vec2 p = c->position();
        EXPECT_TRUE(p.x >= 505 && p.x <= 597 && p.y >= 119 && p.y <= 221) << p.x << ", " << p.y;
        // A bubble may turn either way, so only the size of the angle is checked.
        float spin = std::abs(c->rotation());
        EXPECT_TRUE(spin >= 29 && spin <= 90) << c->tag() << ": " << spin;
    }
    wait(0.6);  // 7.6 s: the pipe is down again
    EXPECT_EQ(g->pipe->position(), eng::Vec2(735, -104));
    wait(1.9);  // 9.5 s: the plain bubbles have grown to half or whole size
    for (auto& c : g->children())
        if (c->tag() == OVBubbleScene::kPlainBubbleTag) {
            // The limits leave a little slack around half and whole size for growth that ends
            // between frames or rounds slightly.
            EXPECT_GE(c->scale(), 0.45f);
            EXPECT_LE(c->scale(), 1.0001f);
        }
    wait(0.2);  // 9.7 s: every plain bubble has burst and gone
    EXPECT_EQ(plainBubbles(), 0);
    // One burst is heard for each plain bubble that was blown.
    EXPECT_EQ(count("game6-podiao.mp3"), blown);
    // A bubble comes to rest 2 to the right of and 4 above its word: the word at (346, 557) has
    // its bubble at (348, 561).
    EXPECT_EQ(turnBubblePositions(), (std::vector<eng::Vec2>{{348, 561}, {619, 457}}));
    for (auto& b : g->turnBubbles) EXPECT_FLOAT_EQ(b->scale(), 1.0f);
    for (auto& w : g->turnWords) EXPECT_FALSE(w->visible());
    wait(0.85);  // 10.55 s: the characters appear
    for (auto& w : g->turnWords) {
        EXPECT_TRUE(w->visible());
        EXPECT_FLOAT_EQ(w->scale(), 1.0f);
    }
    // Touches before the reading and in the 0.4 s after it do nothing.
    touch(targetBubble());
    wait(0.45);  // 11.0 s
    // The target differs from game to game, so the clip to listen for is looked up through its
    // index.
    std::string voice = g->wordVoices[size_t(g->targetWord)];
    EXPECT_NEAR(at(voice, 0), 11.0, 0.02);
    touch(targetBubble());
    touch(wrongBubble());
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_EQ(countPrefix("tavi-"), 0);
    EXPECT_FALSE(g->answerOpen);
    ASSERT_TRUE(waitForOpen(1));
    EXPECT_NEAR(now(), kFirstOpen, 0.02);
}

TEST_F(BubbleTest, TheCharacterIsRepeatedEveryEightSecondsPulsesEveryTenAndOnTheSpeaker) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(waitForOpen());
    std::string voice = g->wordVoices[size_t(g->targetWord)];
    eng::Sprite* target = word(g->targetWord);
    // From the opening at 11.4 s this reaches 19.05 s, just past the first repeat at 11.0 + 8 =
    // 19.0 s.
    wait(7.65);  // 19.05 s
    EXPECT_EQ(count(voice), 2);
    EXPECT_NEAR(at(voice, 0, 1), 19.0, 0.02);
    EXPECT_EQ(g->childByTag(999), nullptr);
    wait(2.0);  // 21.05 s: the first pulse
    eng::Node* spark = g->childByTag(999);
    ASSERT_TRUE(spark);
    EXPECT_EQ(spark->zOrder(), 101);
    EXPECT_EQ(spark->position(), g->targetPosition);
    wait(0.3);
    EXPECT_GT(target->scale(), 1.1f);
    // The pulses begin at about 21.0 s and last 2 x 0.7 s, so they end near 22.4 s; the clock now
    // stands at about 22.45 s.
    wait(1.1);  // two pulses of 0.7 s
    EXPECT_FLOAT_EQ(target->scale(), 1.0f);

    // The speaker says it now and the 8-s repeat starts over from here.
    double pressed = now();
    clearTrace();
    tap(958, 723);
    EXPECT_EQ(effects(), std::vector<std::string>{voice});
    // The old rhythm would have spoken at 27.0 s, well inside this wait that ends near 30.35 s. A
    // count of 1 therefore shows that the press replaced it.
    wait(7.9);
    EXPECT_EQ(count(voice), 1);
    wait(0.2);
    EXPECT_EQ(count(voice), 2);
    EXPECT_NEAR(at(voice, pressed, 1), 8.0, 0.02);
    // The speaker does nothing while answers are closed.
    touch(targetBubble());
    // Cleared after the touch, so that the earlier readings do not count against the closed
    // speaker.
    clearTrace();
    tap(958, 723);
    EXPECT_EQ(count(voice), 0);
}

TEST_F(BubbleTest, OnlyAWordBubblesOwnBoxTakesATouchEdgesIncluded) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(waitForOpen());
    // Empty meadow, the figure and the pipe: nothing.
    const eng::Vec2 elsewhere[] = {{512, 200}, {873, 173}, {30, 30}, {1000, 400}};
    for (eng::Vec2 p : elsewhere) tap(p.x, p.y);
    EXPECT_TRUE(g->answerOpen);
    EXPECT_EQ(g->turnBubbles.size(), 2u);

    // The box is copied before any tap, because a judged touch empties the turn and sets its
    // bubbles moving.
    eng::Rect box = targetBubble()->boundingBox();
    float x0 = box.minX(), x1 = box.maxX(), y0 = box.minY(), y1 = box.maxY();
    float mx = box.midX(), my = box.midY();
    const eng::Vec2 outside[] = {
        {x0 - 0.5f, my}, {x1 + 0.5f, my}, {mx, y0 - 0.5f}, {mx, y1 + 0.5f}};
    for (eng::Vec2 p : outside) {
        // A point just outside the target may lie in the other bubble, where a tap would be judged
        // as an answer. Such a point is skipped.
        bool inOther = false;
        for (auto& b : g->turnBubbles) inOther |= b->boundingBox().contains(p);
        if (!inOther) tap(p.x, p.y);
    }
    EXPECT_TRUE(g->answerOpen);
    EXPECT_EQ(g->rightCount, 0);
    // The upper right corner has both coordinates at their maximum, so it tests two edges at once.
    tap(x1, y1);  // a corner is inside
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_FALSE(g->answerOpen);
    // Once judged, further touches on the turn do nothing.
    clearTrace();
    tap(mx, my);
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_EQ(count("game3-right.mp3"), 0);
}

TEST_F(BubbleTest, ARightTouchLightsAStarAndSendsTheTurnUpAndAway) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(waitForOpen());
    // All four sprites are taken before the touch: it empties the turn list, and the next turn may
    // choose another target.
    eng::Sprite* right = targetBubble();
    eng::Sprite* wrong = wrongBubble();
    eng::Sprite* rightWord = word(g->targetWord);
    // The wrong bubble's tag less 30 is its character: tag 33 gives k = 3, whose word has tag 43.
    eng::Sprite* wrongWord = word(wrong->tag() - 30);
    eng::Vec2 wrongAt = wrong->position();
    double t0 = now();
    clearTrace();
    touch(right);
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_EQ(effects(), std::vector<std::string>{"game3-right.mp3"});
    frames(1);
    EXPECT_EQ(g->mascot->frameName().rfind("game6_s65happy", 0), 0u);
    ASSERT_TRUE(g->childByTag(999));  // the right word's spark
    EXPECT_EQ(g->childByTag(999)->position(), g->targetPosition);
    wait(1.5);  // the turn flies off
    // The turn list is already empty while the sprites are still rising, which is why the checks
    // below use the saved pointers.
    EXPECT_TRUE(g->turnBubbles.empty());
    // The stars have tags from 1000 on, so the first right answer lights 1000 and 1001 stays dark
    // until the second.
    EXPECT_TRUE(node({1000})->visible());
    wait(1.05);
    for (eng::Sprite* s : {right, wrong, rightWord, wrongWord}) {
        EXPECT_EQ(s->opacity(), 0);
        EXPECT_FLOAT_EQ(s->scale(), 1.5f);
    }
    EXPECT_EQ(wrong->position(), wrongAt + eng::Vec2(0, 200));
    EXPECT_NEAR(at("tavi-right", t0), 0.5, 0.03);
    EXPECT_NEAR(at("game2-xingxing.mp3", t0), 1.4, 0.03);
    EXPECT_NEAR(at("game6-chui.mp3", t0), 1.7, 0.03);
    ASSERT_TRUE(waitForOpen());
    EXPECT_NEAR(at("game6-chuipaopao.mp3", t0), 4.0, 0.03);
    // The next bubbles are blown 4.0 s after the touch, and from there a turn needs the same 5.4 s
    // as the first, from 6.0 to 11.4 s: 4.0 + 5.4 = 9.4.
    EXPECT_NEAR(now() - t0, 9.4, 0.05);
    EXPECT_EQ(g->turnBubbles.size(), 2u);
    // The sprites are used again from turn to turn, so a bubble that faded to 0 must be opaque
    // again before it is shown.
    for (auto& b : g->turnBubbles) EXPECT_EQ(b->opacity(), 255);
    EXPECT_FALSE(node({1001})->visible());
}

TEST_F(BubbleTest, AWrongTouchPopsTheWrongOnesAndShowsTheRightOneRising) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(waitForOpen());
    eng::Sprite* right = targetBubble();
    eng::Sprite* rightWord = word(g->targetWord);
    eng::Sprite* wrong = wrongBubble();
    eng::Sprite* wrongWord = word(wrong->tag() - 30);
    // Both places are noted before the touch, since the later checks measure the rise of 200 and
    // the fall of 50 from them.
    eng::Vec2 rightAt = right->position(), wrongWordAt = wrongWord->position();
    double t0 = now();
    clearTrace();
    touch(wrong);
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_TRUE(g->turnBubbles.empty());
    frames(1);
    EXPECT_EQ(g->mascot->frameName(), "game6_s65sad1.png");
    ASSERT_TRUE(g->childByTag(999));  // the hint pulses at the right word
    EXPECT_EQ(g->childByTag(999)->position(), g->targetPosition);
    // The pop is heard 0.2 s after the touch, so this stops just behind it, while the right word
    // is still swollen by its pulse.
    wait(0.25);
    EXPECT_EQ(wrong->scale(), 0);
    EXPECT_EQ(count("game6-podiao.mp3"), 1);
    EXPECT_NEAR(at("game6-podiao.mp3", t0), 0.2, 0.03);
    EXPECT_GT(rightWord->scale(), 1.0f);
    wait(1.0);  // 1.25 s: the wrong word tumbles down and fades
    EXPECT_EQ(wrongWord->opacity(), 0);
    EXPECT_EQ(wrongWord->position(), wrongWordAt + eng::Vec2(0, -50));
    // The word may tip to either side; the sign is dropped before the range is checked.
    float tilt = std::abs(wrongWord->rotation());
    EXPECT_GE(tilt, 50);
    EXPECT_LT(tilt, 80);
    EXPECT_EQ(right->position(), rightAt);  // the hint still stands
    wait(1.2);                              // 2.45 s: and has risen away
    EXPECT_EQ(right->position(), rightAt + eng::Vec2(0, 200));
    EXPECT_EQ(right->opacity(), 0);
    EXPECT_EQ(rightWord->opacity(), 0);
    EXPECT_NEAR(at("tavi-wrong", t0), 0.5, 0.03);
    EXPECT_NEAR(at("game6-chui.mp3", t0), 2.4, 0.03);
    EXPECT_EQ(countPrefix("game2-xingxing"), 0);
    EXPECT_FALSE(node({1000})->visible());
    ASSERT_TRUE(waitForOpen());
    // The new bubbles are blown at 2.7 + 2.0 = 4.7 s and the turn opens 5.4 s later, so a wrong
    // answer costs 10.1 s against 9.4 s for a right one.
    EXPECT_NEAR(now() - t0, 2.7 + 2.0 + 5.4, 0.05);
    EXPECT_EQ(g->turnBubbles.size(), 2u);
    EXPECT_EQ(g->rightCount, 0);
}

TEST_F(BubbleTest, TurnsGrowToThreeBubblesAfterThreeRightAndToFourAfterSix) {
    OVBubbleScene* g = game();
    // With 0 to 2 right answers a turn has two bubbles, with 3 to 5 three, and from 6 on four. The
    // third right answer thus makes the next turn the first with three.
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForOpen());
    EXPECT_EQ(turnBubblePositions(), (std::vector<eng::Vec2>{{210, 542}, {428, 606}, {559, 402}}));
    std::vector<eng::Vec2> words;
    for (auto& w : g->turnWords) words.push_back(w->position());
    // The same offset of (2, 4) holds in the larger turns: word (208, 538), bubble (210, 542).
    EXPECT_EQ(words, (std::vector<eng::Vec2>{{208, 538}, {426, 602}, {557, 398}}));
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForOpen());
    EXPECT_EQ(turnBubblePositions(),
              (std::vector<eng::Vec2>{{176, 595}, {364, 519}, {603, 519}, {824, 597}}));
    // Four of the six characters are in play, which leaves two free.
    EXPECT_EQ(g->freeBubbles.size(), 2u);
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(node({1000 + i})->visible()) << i;
}

TEST_F(BubbleTest, ThePauseDialogFreezesTheTurnAndItsButtonsAnswerNoBubble) {
    OVBubbleScene* g = game();
    ASSERT_TRUE(waitForOpen());
    std::string voice = g->wordVoices[size_t(g->targetWord)];
    back();
    wait(1.0);
    ASSERT_TRUE(g->isPaused);
    touch(targetBubble());
    // Ten seconds is longer than the 8 s repeat, so a timer still running under the dialog would
    // have spoken a second time.
    wait(10);  // the repeat stands still with the engine
    EXPECT_EQ(count(voice), 1);
    // Continue stands over the second bubble of a two-bubble turn.
    tap(606, 384);
    EXPECT_FALSE(g->isPaused);
    // Had the tap on the button also reached the bubble below it, the answers would now be closed.
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_TRUE(g->answerOpen);
    wait(0.35);
    touch(targetBubble());
    EXPECT_EQ(g->rightCount, 1);
}

// A whole game won, first with nothing owned, then with brush 5 already owned.
struct Win {
    // ownsFive is the state before the game, brush the one the win must then award: 5 when it is
    // not yet owned, otherwise 10.
    bool ownsFive;
    int brush;
};
class BubbleWinTest : public BubbleTest, public ::testing::WithParamInterface<Win> {};

TEST_P(BubbleWinTest, TenRightAnswersWinTheBrushAndTheRewardLeadsToTheStorysMenu) {
    // Brush 5 has to be unlocked before the tenth right answer, because the reward depends on what
    // is owned by then.
    if (GetParam().ownsFive) BrushStore::unlock(5);
    for (int i = 0; i < 9; ++i) {
        // Without this wrapper a turn that never opened would end only the helper, and the loop
        // would go on.
        ASSERT_NO_FATAL_FAILURE(answerRight()) << i;
        ASSERT_EQ(game()->rightCount, i + 1);
    }
    ASSERT_TRUE(waitForOpen());
    double t0 = now();
    touch(targetBubble());
    ASSERT_EQ(game()->rightCount, 10);
    EXPECT_FALSE(game()->touchEnabled());
    wait(0.6);
    // The tenth answer has a closing clip of its own in place of the usual praise, hence one of
    // these and nine of the others.
    EXPECT_EQ(countPrefix("taviend-"), 1);
    EXPECT_EQ(countPrefix("tavi-right"), 9);
    while (!scene()->childByTag(OVNewBrushScene::kTag) && now() - t0 < 5) frames(1);
    // The loop above advances one frame at a time, so the moment the reward appears is known to a
    // frame; its 5 s limit keeps a missing reward from hanging the test.
    EXPECT_NEAR(now() - t0, 3.5, 0.02);
    EXPECT_TRUE(node({1009})->visible());
    // The reward is a child of the scene and not of the game layer, so it is looked up there.
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, GetParam().brush);
    EXPECT_EQ(reward->rewardGameCode, 6);
    // Reloading first means the unlock must have been stored, not just set in memory.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(GetParam().brush));
    clearTrace();
    // After an ordinary right answer new bubbles come at 4.0 s. The reward came at 3.5 s, so six
    // more seconds go well past that point.
    wait(6);  // no new turn
    EXPECT_EQ(count("game6-chuipaopao.mp3"), 0);
    EXPECT_TRUE(game()->turnBubbles.empty());

    tap(414, 389);
    expectHomeAfterGame("OVBubbleScene");
    // The game leaves nothing behind: neither itself nor its atlases.
    EXPECT_EQ(eng::objects::live<OVBubbleScene>(), 0);
    auto& cache = eng::SpriteFrameCache::shared();
    EXPECT_FALSE(cache.hasAtlas("game6BubbleScene.plist"));
    EXPECT_FALSE(cache.hasAtlas("jdzw_bigFishEat.plist"));
}

INSTANTIATE_TEST_SUITE_P(Brushes, BubbleWinTest, ::testing::Values(Win{false, 5}, Win{true, 10}),
                         [](const auto& info) {
                             // The names replace the plain index in the test's name. They may hold
                             // only letters, digits and underscores and must differ from each
                             // other.
                             return info.param.ownsFive ? std::string("SecondWinGivesTen")
                                                        : std::string("FirstWinGivesFive");
                         });
