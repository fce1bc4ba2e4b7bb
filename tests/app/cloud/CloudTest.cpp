/*
 * Drives the cloud game, in which one half of a two-part word shows on a cloud and the child drags
 * the other half from the grass to the empty cloud. The target is random, so the fixture works out
 * the empty side, the right character and a wrong one from targetTag. Most tests wait for a
 * layout, drop a character, note the time and then check the long chain of animation and sound
 * against that moment. A drop is judged at once and empties turnWords, which is how the helpers
 * tell the old turn from the next.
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
#include "games/OVGame4CloudScene.h"

namespace {

// Middle of the area that accepts a drop on the left cloud: x from 82 to 348 and y from 351 to 575
// give 215 and 463.
const eng::Vec2 kLeftMiddle{215, 463};
// The right area runs from 631 to 914, so its middle is 772.5, rounded down here; the half point
// is far from both edges.
const eng::Vec2 kRightMiddle{772, 463};
// Seconds from the start of the scene until the first characters stand on the grass. The
// first-turn test looks 0.05 s before and after it.
constexpr double kFirstLayout = 4.7;

// Turns the random state of a turn into fixed roles, so a test can say "right answer" or "empty
// cloud" whatever was drawn. The helpers read the current turn on each call; a test that needs a
// sprite after the drop has to keep the pointer first.
class CloudTest : public GameTest<OVGame4CloudScene> {
  protected:
    eng::Sprite* word(int tag) const { return sprite(tag); }
    eng::Sprite* partner() const { return word(OVGame4CloudScene::partnerOf(game()->targetTag)); }
    // Returns the first character on the grass that does not complete the word. Every turn has at
    // least two, so there is one while a turn is open; after a drop the list is empty and the
    // result is null.
    eng::Sprite* distractor() const {
        for (auto& w : game()->turnWords)
            if (w.get() != partner()) return w.get();
        return nullptr;
    }
    // A B character on the right cloud: the empty board is on the left.
    bool targetOnRight() const { return game()->targetTag >= 40; }
    eng::Vec2 emptyCloud() const { return targetOnRight() ? kLeftMiddle : kRightMiddle; }
    eng::Vec2 fullCloud() const { return targetOnRight() ? kRightMiddle : kLeftMiddle; }
    // Steps until a turn's characters stand on the grass and may be picked up.
    bool waitForLayout(double limit = 8) {
        // Both conditions are needed: the list is empty between turns, and dragOpen is false while
        // a character flies home. The 8 s limit leaves room for the longest gap, 6 s after a right
        // answer.
        return waitFor([&] { return !game()->turnWords.empty() && game()->dragOpen; }, limit);
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. A failure here
    // therefore ends this helper but not the calling test.
    void answerRight() {
        ASSERT_TRUE(waitForLayout());
        dragTo(partner(), emptyCloud());
    }
    void answerWrong() {
        ASSERT_TRUE(waitForLayout());
        dragTo(distractor(), emptyCloud());
    }
    // Sorted, because the characters are shuffled over the places and the tests care about which
    // places are taken, not by whom.
    std::vector<float> groundXs() const { return sortedXs(game()->turnWords); }
};

}  // namespace

// Checks the resting state of everything the later animations use, then follows the clouds as they
// float in, bob and breathe.
TEST_F(CloudTest, BuildsTheSkyAndTheCloudsFloatIn) {
    OVGame4CloudScene* g = game();
    ASSERT_TRUE(g);
    expectOpened("OVGame4CloudScene", "game4-bgmusic.mp3", {"game4-chuxian.mp3", "game3-tavi.mp3"},
                 true);

    for (int k = 0; k < 5; ++k) {
        for (int half = 0; half < 2; ++half) {
            eng::Sprite* w = word((half ? 40 : 30) + k);
            ASSERT_TRUE(w) << k;
            char name[32];
            // Both halves of a word have consecutive pictures: for k = 3 the first half, tag 33,
            // is number 7 and the second, tag 43, is number 8.
            std::snprintf(name, sizeof name, "game4word%04d.png", 2 * k + 1 + half);
            EXPECT_EQ(w->frameName(), name);
            EXPECT_EQ(w->position(), eng::Vec2(-200, -200));
            EXPECT_EQ(w->zOrder(), 40);
        }
    }
    auto* flash = g->childByTag<eng::Sprite>(10);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->frameName(), "game4bird0004.png");
    EXPECT_FALSE(flash->visible());
    EXPECT_EQ(g->bird->frameName(), "game4bird0003.png");
    EXPECT_EQ(g->bird->position(), eng::Vec2(952, 497));

    struct FlowerRow {
        int tag;
        eng::Vec2 at;
        float rotation, scale;
    };
    for (const FlowerRow& f :
         {FlowerRow{20, {645, 226}, -20, 1.0f}, FlowerRow{21, {519, 157}, -14, 0.7f},
          FlowerRow{22, {419, 222}, -13, 0.8f}}) {
        eng::Node* n = node({f.tag});
        ASSERT_TRUE(n) << f.tag;
        EXPECT_EQ(n->position(), f.at);
        EXPECT_FLOAT_EQ(n->rotation(), f.rotation);
        EXPECT_FLOAT_EQ(n->scale(), f.scale);
        EXPECT_EQ(n->zOrder(), 15);
    }
    for (int tag = 60; tag <= 63; ++tag) {
        auto* f = g->childByTag<eng::Sprite>(tag);
        ASSERT_TRUE(f) << tag;
        EXPECT_EQ(f->frameName(), "game4frame .png");
        // Anchored at the bottom middle and scaled to 0 in height, so a frame grows upwards out of
        // the ground.
        EXPECT_EQ(f->anchor(), eng::Vec2(0.5f, 0));
        EXPECT_EQ(f->scaleY(), 0);
        EXPECT_EQ(f->zOrder(), 30);
    }
    struct JumpRow {
        int tag;
        const char* frame;
        eng::Vec2 at;
        float rotation, scale;
        int z;
    };
    for (const JumpRow& j : {JumpRow{90, "yunJump1-L-0.37.png", {150, 470}, 35, 0.93f, 60},
                             JumpRow{93, "yunJump1-R-0.37.png", {858, 444}, 0, 1, 50},
                             JumpRow{95, "yunJump1-R-0.37.png", {753, 507}, -25, 1.1f, 60},
                             JumpRow{96, "yunJump2-L-0.25.png", {372, 526}, 0, 1, 60},
                             JumpRow{99, "yunJump3-0.125.png", {775, 483}, 0, 1, 60},
                             JumpRow{100, "yunJump4-0.083.png", {182, 483}, 0, 1, 60}}) {
        auto* s = g->childByTag<eng::Sprite>(j.tag);
        ASSERT_TRUE(s) << j.tag;
        EXPECT_EQ(s->frameName(), j.frame) << j.tag;
        EXPECT_EQ(s->position(), j.at) << j.tag;
        EXPECT_FLOAT_EQ(s->rotation(), j.rotation) << j.tag;
        EXPECT_FLOAT_EQ(s->scale(), j.scale) << j.tag;
        EXPECT_EQ(s->zOrder(), j.z) << j.tag;
        EXPECT_FALSE(s->visible()) << j.tag;
    }
    // Covers the whole range of puff and jump sprites, including those not listed in the table
    // above. Each answer shows a selection of them, so they must all start hidden.
    for (int tag = 90; tag <= 101; ++tag) EXPECT_FALSE(node({tag})->visible()) << tag;
    EXPECT_FALSE(g->rainCloud->visible());
    EXPECT_FALSE(g->rain->visible());
    EXPECT_FALSE(g->leftBoard->visible());
    EXPECT_EQ(g->leftBoard->zOrder(), 120);
    EXPECT_EQ(g->rightBoard->position(), eng::Vec2(714, 481));

    // The clouds start outside the screen, one on each side, and reach 262 and 715 after 1 s.
    EXPECT_EQ(g->leftCloud->position(), eng::Vec2(-118, 482));
    EXPECT_EQ(g->rightCloud->position(), eng::Vec2(1144, 482));
    EXPECT_EQ(g->lion->frameName(), "d0001.png");
    wait(0.3);
    EXPECT_EQ(g->lion->frameName(), "say0002.png");
    wait(0.7);
    EXPECT_EQ(g->leftCloud->position(), eng::Vec2(262, 482));
    EXPECT_EQ(g->rightCloud->position(), eng::Vec2(715, 482));
    wait(0.1);  // bobbing up
    EXPECT_NEAR(g->leftCloud->position().y, 487, 0.01);
    wait(0.3);
    EXPECT_NEAR(g->rightCloud->position().y, 482, 0.01);
    wait(1.5);  // then breathing: 1.2 after 1.5 s
    // The clouds swell and shrink by turns of 1.5 s, so this is the largest size and the next
    // check finds them back at 1.0.
    EXPECT_NEAR(g->leftCloud->scale(), 1.2f, 0.01);
    wait(1.5);
    EXPECT_NEAR(g->rightCloud->scale(), 1.0f, 0.01);
    wait(0.1);  // 4.3 s: the lion stops explaining
    std::string lion = g->lion->frameName();
    // The explaining frames are named say, the waiting ones begin with d000, so the prefix is
    // enough whichever waiting frame is showing.
    EXPECT_EQ(lion.rfind("d000", 0), 0u) << lion;
}

// Watches one untouched turn: nothing before the layout, the word spoken at once and again within
// 8 s, and the first hint after 10 s.
TEST_F(CloudTest, TheFirstTurnShowsTwoCharactersSpeaksTheWordAndHintsEveryTenSeconds) {
    wait(kFirstLayout - 0.05);
    EXPECT_TRUE(game()->turnWords.empty());
    // Taps where a character is about to stand; before the layout there must be nothing to pick up
    // and no sound.
    tap(390, 84);
    EXPECT_EQ(game()->draggedTag, -1);
    EXPECT_EQ(count("game4-dianji.mp3"), 0);
    EXPECT_GT(node({60})->scaleY(), 0);  // growing meanwhile
    EXPECT_LT(node({60})->scaleY(), 1);
    EXPECT_EQ(node({60})->position(), eng::Vec2(392, 10));
    EXPECT_EQ(node({61})->position(), eng::Vec2(587, 10));
    // A two-character turn uses two of the four frames, and the others stay parked.
    EXPECT_EQ(node({62})->position(), eng::Vec2(-400, -400));
    wait(0.1);
    OVGame4CloudScene* g = game();
    ASSERT_EQ(g->turnWords.size(), 2u);
    EXPECT_EQ(groundXs(), (std::vector<float>{390, 587}));
    for (auto& w : g->turnWords) {
        EXPECT_EQ(w->position().y, 84);
        EXPECT_TRUE(w->visible());
    }
    eng::Sprite* target = word(g->targetTag);
    EXPECT_TRUE(target->visible());
    EXPECT_EQ(target->position(), targetOnRight() ? eng::Vec2(714, 481) : eng::Vec2(262, 481));
    // The empty board waits on the other cloud.
    EXPECT_EQ(g->leftBoard->visible(), targetOnRight());
    EXPECT_EQ(g->rightBoard->visible(), !targetOnRight());
    EXPECT_EQ(g->warnPosition, partner()->position());

    // The last digit is the index of the word, so 33 and 43 both lead to voice 3.
    const std::string voice = g->wordVoices[size_t(g->targetTag % 10)];
    EXPECT_EQ(count(voice), 1);
    wait(8);
    EXPECT_FLOAT_EQ(node({61})->scaleY(), 1.0f);
    EXPECT_FLOAT_EQ(node({62})->scaleY(), 0);
    EXPECT_EQ(count(voice), 2);
    // This is about 8 s into the turn, still too early for a hint; 2 s later the 10 s mark has
    // just passed.
    EXPECT_EQ(g->childByTag(999), nullptr);
    wait(2);
    eng::Node* hint = g->childByTag(999);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->zOrder(), 101);
    EXPECT_EQ(hint->position(), g->warnPosition);
    wait(0.3);
    // The hint also makes the right character pulse, so it is caught here while enlarged and 1.2 s
    // later back at its normal size.
    EXPECT_GT(partner()->scale(), 1.1f);
    wait(1.2);
    EXPECT_FLOAT_EQ(partner()->scale(), 1.0f);
}

// Draws many turns without letting time pass, by setting rightCount and calling showTwoWord
// directly. The boards and the target are hidden by hand in between, as no answer is given that
// would do it.
TEST_F(CloudTest, EachTurnHoldsThePartnerAndNeverTheLookAlikePairs) {
    struct Case {
        int rights;
        size_t size;
        std::vector<float> xs;
    };
    const Case cases[] = {
        {0, 2, {390, 587}}, {3, 3, {306, 482, 654}}, {6, 4, {270, 410, 554, 691}}};
    ASSERT_TRUE(waitForLayout());
    OVGame4CloudScene* g = game();
    g->leftBoard->setVisible(false);
    g->rightBoard->setVisible(false);
    for (const Case& c : cases) {
        // The number of right answers decides the size of a turn, so setting 0, 3 and 6 reaches
        // all three layouts without playing up to them.
        g->rightCount = c.rights;
        std::set<int> targets;
        // If the ten targets were drawn evenly, the chance of missing one in 200 draws would be
        // about 10 × 0.9^200, below one in a hundred million, so the check for ten targets after
        // the loop is stable.
        for (int i = 0; i < 200; ++i) {
            g->showTwoWord();  // every size starts its turn the same way
            int t = g->targetTag;
            targets.insert(t);
            ASSERT_EQ(g->turnWords.size(), c.size) << c.rights;
            EXPECT_EQ(groundXs(), c.xs);
            std::set<int> tags;
            for (auto& w : g->turnWords) {
                tags.insert(w->tag());
                // Ground characters come from the other half of the words.
                EXPECT_EQ(w->tag() >= 40, t < 40) << t << " " << w->tag();
            }
            // The tags were collected in a set, so a smaller size would mean that the same
            // character stands on the grass twice.
            EXPECT_EQ(tags.size(), c.size);
            EXPECT_TRUE(tags.count(OVGame4CloudScene::partnerOf(t))) << t;
            // Look-alike pairs: a cloud character never meets its twin on the grass.
            for (auto [cloud, twin] : {std::pair{40, 34}, {41, 32}, {32, 41}, {34, 40}})
                EXPECT_FALSE(t == cloud && tags.count(twin)) << t;
            // A target from 40 up stands on the right cloud, which leaves the left one to show the
            // empty board.
            EXPECT_EQ(g->leftBoard->visible(), t >= 40);
            g->leftBoard->setVisible(false);
            g->rightBoard->setVisible(false);
            word(t)->setVisible(false);
        }
        EXPECT_EQ(targets.size(), 10u) << c.rights;  // every character is asked for
    }
}

// First tries drops just outside each edge and on the occupied cloud, then drops exactly on the
// corners, for both sides. A wrong character is used throughout, so a judged drop ends the turn
// without raising rightCount.
TEST_F(CloudTest, OnlyDropsOnTheEmptyBoardsCloudAreJudgedEdgesIncluded) {
    ASSERT_TRUE(waitForLayout());
    // Outside the empty board's area, or on the cloud that carries the character:
    // back home, nothing counted.
    for (int i = 0; i < 5; ++i) {
        bool left = targetOnRight();
        // With the empty board on the left the points are x = 81.5 and 348.5 at mid height, and y
        // = 350.5 and 575.5 at x = 215, each half a point outside.
        float x0 = left ? 82 : 631, x1 = left ? 348 : 914, mid = (x0 + x1) / 2;
        const eng::Vec2 outside[] = {
            {x0 - 0.5f, 460}, {x1 + 0.5f, 460}, {mid, 350.5f}, {mid, 575.5f}, fullCloud()};
        eng::Sprite* w = distractor();
        eng::Vec2 home = w->position();
        dragTo(w, outside[i]);
        EXPECT_EQ(game()->draggedTag, -1);
        EXPECT_FLOAT_EQ(w->scale(), 1.0f);
        // Dragging stays shut while the character flies back, and opens again once it is home.
        EXPECT_FALSE(game()->dragOpen);
        wait(0.35);
        EXPECT_EQ(w->position(), home) << i;
        EXPECT_TRUE(game()->dragOpen);
        EXPECT_EQ(game()->turnWords.size(), 2u) << i;
        EXPECT_TRUE(game()->leftBoard->visible() || game()->rightBoard->visible());
    }
    // The corners of both areas judge (a wrong character here).
    std::vector<eng::Vec2> leftCorners = {{82, 351}, {348, 575}};
    std::vector<eng::Vec2> rightCorners = {{631, 351}, {914, 575}};
    // The side is drawn at random, so the loop goes on until both lists are used up, with 40 turns
    // as the limit that keeps it from running on.
    for (int turn = 0; turn < 40 && !(leftCorners.empty() && rightCorners.empty()); ++turn) {
        ASSERT_TRUE(waitForLayout());
        auto& corners = targetOnRight() ? leftCorners : rightCorners;
        // This side is finished already; a plain wrong answer ends the turn and gives the other
        // side a chance to come up.
        if (corners.empty()) {
            dragTo(distractor(), emptyCloud());
            continue;
        }
        eng::Vec2 corner = corners.back();
        dragTo(distractor(), corner);
        EXPECT_TRUE(game()->turnWords.empty()) << corner.x << ", " << corner.y;
        EXPECT_FALSE(game()->lastRight);
        corners.pop_back();
    }
    EXPECT_TRUE(leftCorners.empty() && rightCorners.empty());
    EXPECT_EQ(game()->rightCount, 0);
}

// Holds one character and lets a second finger try to take another, then checks the offset from
// the finger, the flight home and a normal right answer afterwards.
TEST_F(CloudTest, OneCharacterIsHeldAtATimeAndFollowsTheFingerAboveIt) {
    ASSERT_TRUE(waitForLayout());
    eng::Sprite* right = partner();
    eng::Sprite* other = distractor();
    eng::Vec2 home = right->position();
    down(home.x, home.y);
    EXPECT_EQ(game()->draggedTag, right->tag());
    EXPECT_FLOAT_EQ(right->scale(), 1.3f);
    EXPECT_EQ(game()->dragHome, home);
    eng::Vec2 o = other->position();
    eng::Director::shared().touchBegan(2, o);  // a second finger
    eng::Director::shared().touchMoved(2, {500, 300});
    // The second finger even lets go over the empty cloud. This must neither judge the held
    // character nor drop it.
    eng::Director::shared().touchEnded(2, emptyCloud());
    EXPECT_EQ(game()->draggedTag, right->tag());
    EXPECT_EQ(count("game4-dianji.mp3"), 1);
    EXPECT_EQ(other->position(), o);
    move(400, 300);
    // The character is held 50 above the finger, so the finger does not cover it.
    EXPECT_EQ(right->position(), eng::Vec2(400, 350));
    // The point x = 400 lies between the two drop areas, so the character is sent home instead of
    // being judged.
    up(400, 300);
    // While it flies back nothing can be picked up.
    down(o.x, o.y);
    EXPECT_EQ(game()->draggedTag, -1);
    up(o.x, o.y);
    wait(0.35);
    EXPECT_EQ(right->position(), home);
    EXPECT_EQ(game()->rightCount, 0);
    dragTo(right, emptyCloud());
    EXPECT_EQ(game()->rightCount, 1);
    // The ground is empty once judged: nothing more to pick until the next turn.
    down(o.x, o.y);
    EXPECT_EQ(game()->draggedTag, -1);
    up(o.x, o.y);
}

// The dialog takes the touches away in the middle of a drag, so the release never reaches the
// game. The character must still go home and dragOpen must come back, or no turn could ever be
// finished.
TEST_F(CloudTest, ACharacterHeldWhenThePauseDialogOpensGoesHomeAndThePlayGoesOn) {
    ASSERT_TRUE(waitForLayout());
    eng::Sprite* right = partner();
    eng::Vec2 home = right->position();
    down(home.x, home.y);
    move(300, 300);
    eng::Director::shared().touchBegan(2, {33, 737});  // another finger on pause
    eng::Director::shared().touchEnded(2, {33, 737});
    wait(0.7);
    ASSERT_TRUE(game()->isPaused);
    up(300, 300);   // the layer no longer hears this finger
    tap(606, 384);  // continue
    wait(0.4);
    EXPECT_EQ(game()->draggedTag, -1);
    EXPECT_EQ(right->position(), home);
    EXPECT_FLOAT_EQ(right->scale(), 1.0f);
    EXPECT_TRUE(game()->dragOpen);
    dragTo(right, emptyCloud());
    EXPECT_EQ(game()->rightCount, 1);
}

// Follows a wrong answer on a timeline from the drop, t0: voice at 0.1 s, clouds gone by 1.05 s,
// puff sounds at 1.208 s, clouds returning at about 2.7 s. It then compares the pause before the
// next turn with and without an earlier right answer.
TEST_F(CloudTest, AWrongCharacterGoesHomeTheRightOnePulsesAndTheCloudsPuffAway) {
    ASSERT_TRUE(waitForLayout());
    OVGame4CloudScene* g = game();
    eng::Sprite* wrong = distractor();
    eng::Sprite* right = partner();
    // Both characters and the one on the cloud are fetched before the drop, because the drop
    // empties turnWords and the helpers would find nothing afterwards.
    eng::Sprite* onCloud = word(g->targetTag);
    eng::Vec2 home = wrong->position();
    int leftPuff = 98, leftFade = 100;
    dragTo(wrong, emptyCloud());
    double t0 = now();
    EXPECT_FALSE(g->lastRight);
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_TRUE(g->turnWords.empty());
    EXPECT_FALSE(g->leftBoard->visible() || g->rightBoard->visible());
    EXPECT_EQ(g->hintPosition, right->position());
    frames(1);
    eng::Node* hint = g->childByTag(999);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->position(), g->hintPosition);
    wait(0.12);
    EXPECT_EQ(g->lion->frameName().rfind("n000", 0), 0u) << g->lion->frameName();
    wait(0.23);
    EXPECT_EQ(wrong->position(), home);
    EXPECT_NEAR(right->scale(), 1.2f, 0.02);
    wait(0.7);  // 1.05 s
    EXPECT_FALSE(onCloud->visible());
    EXPECT_FALSE(g->leftCloud->visible());
    // While hidden, the clouds are already put back at their starting places outside the screen,
    // ready to float in again.
    EXPECT_EQ(g->leftCloud->position(), eng::Vec2(-118, 482));
    EXPECT_EQ(g->rightCloud->position(), eng::Vec2(1144, 482));
    EXPECT_TRUE(node({leftPuff})->visible());
    EXPECT_TRUE(node({leftPuff + 1})->visible());
    // Sprite 90 belongs to the clouds' jump after a right answer and must stay hidden here.
    EXPECT_FALSE(node({90})->visible());
    wait(0.1);  // 1.15 s
    EXPECT_FALSE(node({leftPuff})->visible());
    EXPECT_TRUE(node({leftFade})->visible());
    EXPECT_TRUE(node({leftFade + 1})->visible());
    wait(0.6);  // 1.75 s
    EXPECT_FALSE(wrong->visible());
    EXPECT_FALSE(right->visible());
    EXPECT_FALSE(g->leftCloud->visible());
    wait(1.0);  // 2.75 s: the clouds come back
    EXPECT_TRUE(g->leftCloud->visible());
    EXPECT_TRUE(g->rightCloud->visible());
    EXPECT_FLOAT_EQ(node({60})->scaleY(), 0);
    wait(0.9);
    // Both sides bring the clouds back at once, yet they bob only 5 up.
    float highest = 0;
    // Samples every frame over the end of the float and the bob, keeping the highest point. Two
    // bobs added together would rise above 482 + 5 = 487.
    for (int i = 0; i < 30; ++i, frames(1)) highest = std::max(highest, g->leftCloud->position().y);
    EXPECT_NEAR(highest, 487, 0.05);
    EXPECT_EQ(g->leftCloud->position(), eng::Vec2(262, 482));
    EXPECT_EQ(g->rightCloud->position().x, 715);

    auto wrongVoices = 0;
    for (auto& e : events("effect"))
        if (e.str("file").rfind("tavi-wrong", 0) == 0) {
            ++wrongVoices;
            EXPECT_NEAR(e.t - t0, 0.1, 0.02);
        }
    EXPECT_EQ(wrongVoices, 1);
    for (double t : timesSince("game4-xiaoshi.mp3", t0)) EXPECT_NEAR(t, 1.208, 0.02);
    EXPECT_EQ(timesSince("game4-xiaoshi.mp3", t0).size(), 2u);  // one puff a side
    for (double t : timesSince("game4-chuxian.mp3", t0)) EXPECT_NEAR(t, 2.708, 0.02);
    EXPECT_FALSE(timesSince("game4-chuxian.mp3", t0).empty());
    EXPECT_TRUE(timesSince("game4-right.mp3", t0).empty());

    // No right answer yet: the next turn 4.2 s after the drop, a new word.
    ASSERT_TRUE(waitForLayout());
    // The interval is measured by stepping until the layout appears, so it covers the whole chain
    // and would show a delay added anywhere in it.
    EXPECT_NEAR(now() - t0, 4.2, 0.05);
    EXPECT_EQ(g->turnWords.size(), 2u);
    // The fade has left this sprite fully transparent, so it needs its opacity back before it can
    // be used again; the last lines of the test check that.
    EXPECT_EQ(int(node({leftFade})->opacity()), 0);

    // After a right one, a wrong answer brings the next turn 5.0 s after the drop.
    dragTo(partner(), emptyCloud());
    // Waits for the turn after the right answer before it drops, so t0 on the next line is the
    // moment of the wrong drop and not of the right one.
    answerWrong();
    t0 = now();
    ASSERT_TRUE(waitForLayout());
    EXPECT_NEAR(now() - t0, 5.0, 0.05);
    // The puff shows again in full after fading out last time.
    answerWrong();
    wait(1.15);
    EXPECT_TRUE(node({leftFade})->visible());
    EXPECT_EQ(int(node({leftFade})->opacity()), 255);
}

// Follows a right answer from the drop, t0, to the next turn 6.0 s later: the clouds jump
// together, a rain cloud forms by 1.4 s, it rains from about 2.34 s and new clouds come at 4.14 s.
// Pictures are checked on the way, sounds at the end from the trace.
TEST_F(CloudTest, ARightWordRainsOnTheFlowersAndTheNextTurnComesSixSecondsLater) {
    ASSERT_TRUE(waitForLayout());
    OVGame4CloudScene* g = game();
    eng::Sprite* dragged = partner();
    eng::Sprite* onCloud = word(g->targetTag);
    eng::Sprite* other = distractor();
    // Kept from before the drop, since the next turn draws a new target and may swap the sides.
    bool dropLeft = targetOnRight();
    std::string voice = g->wordVoices[size_t(g->targetTag % 10)];
    dragTo(dragged, emptyCloud());
    double t0 = now();
    EXPECT_TRUE(g->lastRight);
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_FLOAT_EQ(dragged->scale(), 1.0f);
    // The dropped character snaps to the fixed place on its cloud, wherever inside the area the
    // finger let go.
    EXPECT_EQ(dragged->position(), dropLeft ? eng::Vec2(262, 481) : eng::Vec2(714, 481));
    EXPECT_FALSE(g->leftBoard->visible() || g->rightBoard->visible());
    wait(0.6);
    EXPECT_EQ(g->lion->frameName().rfind("h000", 0), 0u) << g->lion->frameName();
    wait(0.45);  // 1.05 s
    // Sorts the two by half, not by which was dragged: the first half always goes to x = 455 and
    // the second to 525, so the word reads from left to right.
    eng::Sprite* a = dragged->tag() < 40 ? dragged : onCloud;
    eng::Sprite* b = a == dragged ? onCloud : dragged;
    EXPECT_FALSE(other->visible());
    EXPECT_FALSE(a->visible());
    EXPECT_EQ(a->position(), eng::Vec2(455, 490));
    EXPECT_EQ(b->position(), eng::Vec2(525, 490));
    EXPECT_TRUE(node({90})->visible());
    EXPECT_TRUE(node({91})->visible());
    EXPECT_TRUE(node({1000})->visible());
    wait(0.05);  // 1.1 s
    // The jump pictures take turns, each pair hidden as the next one shows, so these checks sit
    // between two changes: 90 at 1.05 s, 93 at 1.1 s and 96 at 1.3 s.
    EXPECT_FALSE(node({90})->visible());
    EXPECT_TRUE(node({93})->visible());
    wait(0.2);  // 1.3 s
    EXPECT_TRUE(node({96})->visible());
    EXPECT_FALSE(node({94})->visible());
    wait(0.1);  // 1.4 s: the rain cloud
    EXPECT_FALSE(node({97})->visible());
    EXPECT_TRUE(g->rainCloud->visible());
    EXPECT_FALSE(g->rain->visible());
    wait(1.0);  // 2.4 s: rain, the word together, flowers
    EXPECT_TRUE(g->rain->visible());
    EXPECT_TRUE(a->visible());
    EXPECT_TRUE(b->visible());
    EXPECT_EQ(g->rain->frameName().rfind("game4_yu", 0), 0u);
    EXPECT_EQ(g->childByTag<eng::Sprite>(21)->frameName(), "game4flower0001.png");
    wait(0.3);
    EXPECT_EQ(g->childByTag<eng::Sprite>(21)->frameName(), "game4flower0002.png");
    wait(1.55);  // 4.25 s: rain over, the word gone, new clouds
    EXPECT_FALSE(g->rain->visible());
    EXPECT_FALSE(g->rainCloud->visible());
    EXPECT_FALSE(a->visible());
    EXPECT_FALSE(b->visible());
    EXPECT_TRUE(g->leftCloud->visible());
    wait(1.0);
    EXPECT_EQ(g->rightCloud->position().x, 715);
    ASSERT_TRUE(waitForLayout());
    EXPECT_NEAR(now() - t0, 6.0, 0.05);
    // One right answer is not enough for a bigger turn, so the frames still stand at the
    // two-character places.
    EXPECT_EQ(node({60})->position(), eng::Vec2(392, 10));

    // Expects the sound exactly n times since the drop, each within 0.02 s of the given moment.
    auto near = [&](const std::string& file, double at, size_t n) {
        auto ts = timesSince(file, t0);
        EXPECT_EQ(ts.size(), n) << file;
        for (double t : ts) EXPECT_NEAR(t, at, 0.02) << file;
    };
    near("game4-right.mp3", 0.0, 1);
    near("game4-heti.mp3", 1.34, 2);  // each cloud side calls the rain
    near("game4-rain.mp3", 2.34, 2);
    near("game2-xingxing.mp3", 1.4, 1);
    bool spoke = false;
    // The word may be heard at other times too, for instance at the start of the next turn, so one
    // hit near 2.3 s is enough.
    for (double t : timesSince(voice, t0)) spoke |= std::abs(t - 2.3) < 0.02;
    EXPECT_TRUE(spoke);
    bool praised = false;
    for (auto& e : events("effect"))
        praised |= e.str("file").rfind("tavi-right", 0) == 0 && std::abs(e.t - t0 - 0.5) < 0.02;
    EXPECT_TRUE(praised);
    for (double t : timesSince("game4-chuxian.mp3", t0)) EXPECT_NEAR(t, 4.14, 0.02);
}

// Reaches the bigger turns by real play: the layout grows on the turn after the third and the
// sixth right answer.
TEST_F(CloudTest, TurnsGrowToThreeCharactersAfterThreeRightWordsAndToFourAfterSix) {
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(groundXs(), (std::vector<float>{306, 482, 654}));
    // The frames do not stand at exactly the same x as the characters: 308 against 306 for the
    // first and 652 against 654 for the last.
    const float frameXs[] = {308, 482, 652};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(node({60 + i})->position(), eng::Vec2(frameXs[i], 10));
        EXPECT_FLOAT_EQ(node({60 + i})->scaleY(), 1.0f);
    }
    EXPECT_FLOAT_EQ(node({63})->scaleY(), 0);
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(game()->rightCount, 6);
    EXPECT_EQ(groundXs(), (std::vector<float>{270, 410, 554, 691}));
    EXPECT_EQ(node({63})->position(), eng::Vec2(693, 10));
}

// The bird answers a touch with a flap of under 0.8 s, during which birdTouchable is false and
// further touches make no sound.
TEST_F(CloudTest, TheBirdFlapsWhenTouchedAndOnlyAgainOnceItsFlapIsOver) {
    OVGame4CloudScene* g = game();
    tap(952, 497);
    EXPECT_FALSE(g->birdTouchable);
    EXPECT_EQ(count("game4-bird.mp3"), 1);
    wait(0.1);
    EXPECT_EQ(g->bird->frameName(), "game4bird0002.png");
    EXPECT_FALSE(g->birdFlash->visible());
    tap(952, 497);  // mid-flap: nothing
    EXPECT_EQ(count("game4-bird.mp3"), 1);
    wait(0.3);  // 0.42 s
    EXPECT_TRUE(g->birdFlash->visible());
    wait(0.26);  // 0.7 s
    EXPECT_TRUE(g->birdFlash->visible());
    EXPECT_FALSE(g->birdTouchable);
    wait(0.1);  // 0.8 s
    EXPECT_FALSE(g->birdFlash->visible());
    EXPECT_TRUE(g->birdTouchable);
    EXPECT_EQ(g->bird->frameName(), "game4bird0003.png");
    // This is 62 to the left of the bird's centre and misses; the next tap, 48 to the right and 53
    // above it, still hits.
    tap(890, 497);  // outside the bird
    EXPECT_EQ(count("game4-bird.mp3"), 1);
    tap(1000, 550);
    EXPECT_EQ(count("game4-bird.mp3"), 2);
}

// A touch that hits nothing is enough to stop the hints, but just for the current turn.
TEST_F(CloudTest, AnyTouchEndsTheHintsForTheRestOfTheTurn) {
    ASSERT_TRUE(waitForLayout());
    tap(500, 700);  // sky, nothing there
    // Hints come every 10 s, so 21 s covers two that would have been due.
    wait(21);
    EXPECT_EQ(game()->childByTag(999), nullptr);
    EXPECT_EQ(partner()->scale(), 1.0f);
    // The next turn hints again.
    answerWrong();
    ASSERT_TRUE(waitForLayout());
    wait(10.05);
    ASSERT_TRUE(game()->childByTag(999));
    EXPECT_EQ(game()->childByTag(999)->position(), game()->warnPosition);
}

// Wins the game twice. The brush depends on what is owned already, so the second round needs the
// brush saved by the first and a fresh scene to play in.
TEST_F(CloudTest, TenRightWordsWinBrushFifteenThenEighteenAndHomeLeadsToTheStorysMenu) {
    // The first win gives 15; with 15 owned the next gives its pair, 18.
    for (int brush : {15, 18}) {
        SCOPED_TRACE(brush);
        if (brush == 18) {
            eng::Director::shared().replaceScene(OVGame4CloudScene::scene());
            frames(1);
            ASSERT_EQ(layerName(), "OVGame4CloudScene");
        }
        clearTrace();
        for (int i = 0; i < 10; ++i) {
            answerRight();
            ASSERT_EQ(game()->rightCount, i + 1);
        }
        // The tenth right answer has just been judged. From here the closing voice comes within
        // 0.6 s and the reward between 3.9 and 4.05 s.
        double t0 = now();
        EXPECT_FALSE(game()->touchEnabled());
        wait(0.6);
        bool ended = false;
        for (auto& e : effects()) ended |= e.rfind("taviend-", 0) == 0;
        EXPECT_TRUE(ended);
        wait(3.3);
        EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
        EXPECT_TRUE(node({1009})->visible());
        wait(0.15);
        auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
        ASSERT_TRUE(reward);
        EXPECT_EQ(reward->awardedBrush, brush);
        EXPECT_EQ(reward->rewardGameCode, 4);
        eng::Settings::shared().reload();
        EXPECT_TRUE(BrushStore::isUnlocked(brush));
        wait(5);
        // The clouds do not come back and no turn follows.
        EXPECT_TRUE(timesSince("game4-chuxian.mp3", t0).empty());
        EXPECT_FALSE(game()->leftCloud->visible());
        EXPECT_TRUE(game()->turnWords.empty());
        // Back to the game keeps the overlay: this game has no levels to choose.
        tap(606, 384);
        EXPECT_TRUE(scene()->childByTag(OVNewBrushScene::kTag));
        EXPECT_EQ(layerName(), "OVGame4CloudScene");
    }
    clearTrace();
    // The overlay of the second win is still open, so its home button can be pressed directly.
    tap(414, 389);
    expectHomeAfterGame("OVGame4CloudScene");
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("game4CloudScene.plist"));
}
