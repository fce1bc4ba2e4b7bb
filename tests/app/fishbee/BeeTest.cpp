/*
 * Plays the bee game from the fly-in to the reward by dragging characters, and checks positions,
 * flags, sounds and their times. The fixture turns the game's own state (targetWord, partnerTag,
 * turnWords and the two open flags) into sprites and drop zones, so a test need not know which
 * word came up. A test usually waits for the layout, picks its sprites, then drags. Sprites are
 * picked before the drop because a right answer empties turnWords at once. Seconds in the remarks
 * beside the waits add up from the opening, the layout or the drop.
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
#include "games/OVBeeKissScene.h"

namespace {

// Middles of the two drop zones: bee 1 takes x 248 to 514, whose middle is 381, and bee 2 takes x
// 512 to 857, about 684. Both take y 230 to 451, about 340.
const eng::Vec2 kBee1ZoneMiddle{381, 340};
const eng::Vec2 kBee2ZoneMiddle{684, 340};

class BeeTest : public GameTest<OVBeeKissScene> {
  protected:
    // A character stands on its frame by its bottom edge; hold it by its middle.
    BeeTest() { holdOffset = {0, 56}; }
    eng::Sprite* word(int tag) const { return sprite(tag); }
    // Characters carry tags 30 to 41, so word 4 is the sprite with tag 34. Before the first layout
    // targetWord is -1 and the sum, 29, is no character's tag, so call this after waitForLayout.
    eng::Sprite* asked() const { return word(30 + game()->targetWord); }
    eng::Sprite* partner() const { return word(game()->partnerTag); }
    // Takes the first candidate that is not the answer. The result is null while turnWords is
    // empty, as it is right after a right drop, so fetch the pointer beforehand and keep it.
    eng::Sprite* distractor() const {
        for (auto& w : game()->turnWords)
            if (w.get() != asked()) return w.get();
        return nullptr;
    }
    // Halves of a word have neighbouring tags, and the even one belongs on bee 1. If 35 hangs, it
    // is a second half on bee 2, 35 % 2 is 1 and bee 1 shows the empty sign; if 34 hangs, the
    // empty sign is on bee 2.
    bool emptyOnBee1() const { return game()->partnerTag % 2 == 1; }
    eng::Vec2 emptyZone() const { return emptyOnBee1() ? kBee1ZoneMiddle : kBee2ZoneMiddle; }
    eng::Vec2 fullZone() const { return emptyOnBee1() ? kBee2ZoneMiddle : kBee1ZoneMiddle; }
    // The three conditions are needed together: turnWords fills 0.2 s before dragging opens, and
    // after a missed drop the flags stay closed until the character and its frame are back. The
    // default limit leaves room for the 7 s that follow a right drop.
    bool waitForLayout(double limit = 9) {
        return waitFor(
            [&] { return !game()->turnWords.empty() && game()->dragOpen && game()->boxOpen; },
            limit);
    }
    // A failing ASSERT_TRUE leaves just this helper, not the test that called it, so the caller
    // still runs on to its own next check.
    void answerRight() {
        ASSERT_TRUE(waitForLayout());
        dragTo(asked(), emptyZone());
    }
    // Sorted, so that a test can compare with the slots from left to right whatever order the
    // characters have in turnWords.
    std::vector<float> candidateXs() const { return sortedXs(game()->turnWords); }
    bool judged() const { return count("game3-right.mp3") + count("game3-wrong.mp3") > 0; }
};

}  // namespace

TEST_F(BeeTest, BuildsTheGardenAndFliesTheBeesIn) {
    OVBeeKissScene* g = game();
    ASSERT_TRUE(g);
    expectOpened("OVBeeKissScene", "game3-bgmusic.mp3", {"game3-bee.mp3", "game3-tavi.mp3"}, true);
    // Dragging stays closed while the bees fly in, and -1 stands for no word asked yet.
    EXPECT_FALSE(g->dragOpen || g->boxOpen);
    EXPECT_EQ(g->targetWord, -1);
    for (auto& slot : g->wordSlots) EXPECT_EQ(slot, eng::Vec2(100, -100));

    // Barrels and signs are children of their bee, so their positions here are relative to it and
    // they travel with it. Both signs start hidden; a layout later shows the one on the bee that
    // lacks its half.
    const struct {
        const eng::Sprite* sprite;
        const eng::Node* parent;
        std::string frame;
        eng::Vec2 position;
        int z;
        float rotation;
        bool flipped, visible;
    } pieces[] = {
        {g->lion.get(), g, "G3lion0010.png", {910, 161}, 10, 0, false, true},
        {g->bee1.get(), g, "game3bee1.png", {-110, 546}, 10, 0, false, true},
        {g->bee2.get(), g, "game3bee01.png", {1130, 546}, 10, 0, false, true},
        {g->barrel1.get(), g->bee1.get(), "game3barrel.png", {81, -50}, 10, 0, false, true},
        {g->barrel2.get(), g->bee2.get(), "game3barrel.png", {131, -50}, 10, 0, true, true},
        {g->sign1.get(), g->bee1.get(), "g3word0013.png", {81, -80}, 10, 12, false, false},
        {g->sign2.get(), g->bee2.get(), "g3word0013.png", {130, -80}, 10, -12, false, false},
    };
    for (auto& p : pieces) {
        ASSERT_TRUE(p.sprite) << p.frame;
        EXPECT_EQ(p.sprite->parent(), p.parent) << p.frame;
        EXPECT_EQ(p.sprite->frameName(), p.frame);
        EXPECT_EQ(p.sprite->position(), p.position) << p.frame;
        EXPECT_EQ(p.sprite->zOrder(), p.z) << p.frame;
        EXPECT_EQ(p.sprite->rotation(), p.rotation) << p.frame;
        EXPECT_EQ(p.sprite->flipX(), p.flipped) << p.frame;
        EXPECT_EQ(p.sprite->visible(), p.visible) << p.frame;
    }
    const struct {
        int tag;
        float x, y0, y1;
    } clouds[] = {
        {20, -35, 350, 450}, {21, 1094, 400, 500}, {22, -35, 500, 650}, {23, 1094, 580, 670}};
    // The x of a cloud is exact, but its height is only bounded, with the lower end included and
    // the upper end left out.
    for (auto& c : clouds) {
        eng::Node* cloud = node({c.tag});
        ASSERT_TRUE(cloud) << c.tag;
        EXPECT_EQ(cloud->zOrder(), 5);
        EXPECT_EQ(cloud->position().x, c.x);
        EXPECT_GE(cloud->position().y, c.y0);
        EXPECT_LT(cloud->position().y, c.y1);
    }
    // Each slot has two frames, tags 60 + i and 70 + i, with z 33 and 35, both behind the
    // characters at 40. They are anchored at the bottom edge and start with scaleY 0, so they can
    // rise from the ground when a layout needs them.
    for (int i = 0; i < 4; ++i)
        for (auto [tag, z, frame] : {std::tuple{60 + i, 33, "game3frame.png"},
                                     std::tuple{70 + i, 35, "game3frame2.png"}}) {
            auto* f = word(tag);
            ASSERT_TRUE(f) << tag;
            EXPECT_EQ(f->frameName(), frame);
            EXPECT_EQ(f->zOrder(), z);
            EXPECT_EQ(f->anchor(), eng::Vec2(0.5f, 0));
            EXPECT_EQ(f->position(), eng::Vec2(-400, -400));
            EXPECT_EQ(f->scaleY(), 0);
        }
    EXPECT_EQ(g->frameList.size(), 4u);
    // Picture numbers run 29 behind the tags: tag 30 shows g3word0001.png and tag 41 shows
    // g3word0012.png. The next number, 0013, is the empty sign.
    for (int tag = 30; tag <= 41; ++tag) {
        auto* w = word(tag);
        ASSERT_TRUE(w) << tag;
        char name[32];
        std::snprintf(name, sizeof name, "g3word%04d.png", tag - 29);
        EXPECT_EQ(w->frameName(), name);
        EXPECT_EQ(w->zOrder(), 40);
        EXPECT_EQ(w->anchor(), eng::Vec2(0.5f, 0));
        EXPECT_EQ(w->position(), eng::Vec2(-200, -200));
    }

    wait(1.5);
    EXPECT_EQ(g->bee1->position(), eng::Vec2(371, 546));
    EXPECT_EQ(g->bee2->position(), eng::Vec2(655, 546));
    // The barrels hang below the middle of their bees.
    EXPECT_NEAR(g->barrel1->worldBoundingBox().midX(), 327, 1);
    // 327 and 699 are also the x at which the halves hang during a turn, so barrel and character
    // line up only while these hold.
    EXPECT_NEAR(g->barrel2->worldBoundingBox().midX(), 699, 1);
    wait(0.15);  // the wings beat
    EXPECT_EQ(g->bee1->frameName(), "game3bee2.png");
    EXPECT_EQ(g->bee2->frameName(), "game3bee02.png");
    wait(2.95);  // 4.6 s: the lion stops talking
    std::string lion = g->lion->frameName();
    EXPECT_TRUE(lion == "G3lion0003.png" || lion == "G3lion0004.png") << lion;
}

TEST_F(BeeTest, TheFirstLayoutComesAtFivePointTwoAndOpensAFifthOfASecondLater) {
    OVBeeKissScene* g = game();
    wait(5.15);
    EXPECT_TRUE(g->turnWords.empty());
    // Taps where the two candidates are about to stand. The pick-up sound must stay silent, as
    // there is nothing there yet.
    tap(392, 60);
    tap(587, 60);
    EXPECT_EQ(count("game3-dianji.mp3"), 0);
    wait(0.05);  // 5.2 s
    ASSERT_EQ(g->turnWords.size(), 2u);
    EXPECT_EQ(candidateXs(), (std::vector<float>{392, 587}));
    for (auto& w : g->turnWords) EXPECT_EQ(w->position().y, 10);
    EXPECT_FALSE(g->dragOpen);
    // The candidates are visible in their slots but dragging is still closed, so a touch must
    // neither set draggedTag nor make the pick-up sound.
    tap(392, 60);  // within the first 0.2 s
    EXPECT_EQ(g->draggedTag, -1);
    EXPECT_EQ(count("game3-dianji.mp3"), 0);
    ASSERT_TRUE(waitForLayout(0.3));
    EXPECT_NEAR(now(), 5.4, 0.03);

    // The other half hangs on its own side, the empty sign on the other bee.
    bool secondAsked = g->targetWord % 2 == 1;
    // Word and partner differ by one, the even number being the first half: if word 5 is asked,
    // tag 34 hangs on bee 1 and sign 2 shows; if word 4 is asked, tag 35 hangs on bee 2 and sign 1
    // shows.
    EXPECT_EQ(g->partnerTag, 30 + (secondAsked ? g->targetWord - 1 : g->targetWord + 1));
    EXPECT_EQ(partner()->position(), secondAsked ? eng::Vec2(327, 283) : eng::Vec2(699, 283));
    EXPECT_EQ(partner()->rotation(), secondAsked ? 12 : -12);
    EXPECT_EQ(g->sign2->visible(), secondAsked);
    EXPECT_EQ(g->sign1->visible(), !secondAsked);
    wait(0.1);  // the frames have risen
    for (int i = 0; i < 2; ++i) {
        const float xs[] = {392, 587};
        for (int tag : {60 + i, 70 + i}) {
            EXPECT_EQ(node({tag})->position(), eng::Vec2(xs[i], 10)) << tag;
            EXPECT_FLOAT_EQ(node({tag})->scaleY(), 1.0f) << tag;
        }
    }
    // With two candidates the third frame stays parked off the stage.
    EXPECT_EQ(node({62})->position(), eng::Vec2(-400, -400));

    // The word is spoken now and every 8 s; the reminder sparkles every 10 s.
    const std::string voice = g->wordVoices[size_t(g->targetWord / 2)];
    // There is one voice per word, not per half, hence the division by two: words 4 and 5 both use
    // voice 2.
    EXPECT_EQ(count(voice), 1);
    // Both repeats count from the layout at 5.2 s, not from the opening of dragging at 5.4 s. The
    // test is now at 5.5 s, so 7.7 s more reach 13.2 s, which is 8 s after the layout.
    wait(7.7);
    EXPECT_EQ(count(voice), 2);
    wait(2.05);  // 10.05 s after the lay-out
    eng::Node* sparkle = g->childByTag(999);
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->position(), asked()->position() + eng::Vec2(0, 60));
    EXPECT_EQ(sparkle->zOrder(), 101);
    EXPECT_GT(asked()->scale(), 1.0f);
}

TEST_F(BeeTest, OnlyDropsInTheZoneOfTheEmptySignAreJudgedTheOverlapForEitherBee) {
    ASSERT_TRUE(waitForLayout());
    // Elsewhere, even on the other bee: the candidate and its frame only go back.
    bool bee1 = emptyOnBee1();
    // The limits of the zone that is open in this turn. The drops below miss it by half a pixel on
    // each of its four sides, so a limit moved by one pixel outwards would make one of them count.
    float x0 = bee1 ? 248 : 512, x1 = bee1 ? 514 : 857, mid = (x0 + x1) / 2;
    const eng::Vec2 outside[] = {
        fullZone(), {x0 - 0.5f, 300}, {x1 + 0.5f, 300}, {mid, 229.5f}, {mid, 451.5f}};
    // A missed drop does not end the turn, so the same layout, and with it the zone worked out
    // above, serves all five points.
    for (auto p : outside) {
        eng::Sprite* w = distractor();
        eng::Vec2 start = w->position();
        int box = -1;
        for (auto& f : game()->frameList)
            if (f->position().x == start.x) box = f->tag();
        ASSERT_NE(box, -1);
        dragTo(w, p);
        // The release clears both held tags and puts the frame's z and scale back at once, while
        // dragOpen stays false until the flight back is over. Without that pause a character could
        // be caught halfway and its slot would be lost as dragStart.
        EXPECT_EQ(game()->draggedTag, -1);
        EXPECT_EQ(game()->draggedBox, -1);
        EXPECT_EQ(node({box})->zOrder(), 33);
        EXPECT_FLOAT_EQ(node({box})->scale(), 1.0f);
        EXPECT_FALSE(game()->dragOpen);
        wait(0.25);
        EXPECT_EQ(w->position(), start) << p.x << ", " << p.y;
        EXPECT_EQ(node({box})->position(), start);
        EXPECT_TRUE(game()->dragOpen && game()->boxOpen);
        EXPECT_FALSE(judged()) << p.x << ", " << p.y;
    }
    // The zone's corners and the overlap x 512..514 judge, for whichever bee shows the sign.
    std::vector<eng::Vec2> bee1Points = {{248, 230}, {514, 451}, {513, 300}};
    // The corners lie exactly on the limits, which belong to the zone. The point with x 513 is in
    // both lists because it lies in both zones, and the empty sign decides whose it is.
    std::vector<eng::Vec2> bee2Points = {{512, 230}, {857, 451}, {513, 300}};
    // The test cannot choose which bee shows the empty sign, so it plays turns until both lists
    // are used up, with 40 as a stop. Wrong characters are dropped throughout, which keeps
    // rightCount at 0 and the round from ending. Once a side has no points left, its turns are
    // passed with a drop in the middle.
    for (int turn = 0; turn < 40 && !(bee1Points.empty() && bee2Points.empty()); ++turn) {
        ASSERT_TRUE(waitForLayout());
        auto& points = emptyOnBee1() ? bee1Points : bee2Points;
        clearTrace();
        eng::Vec2 p = points.empty() ? emptyZone() : points.back();
        dragTo(distractor(), p);
        EXPECT_EQ(count("game3-wrong.mp3"), 1) << p.x << ", " << p.y;
        if (!points.empty()) points.pop_back();
    }
    EXPECT_TRUE(bee1Points.empty() && bee2Points.empty());
    EXPECT_EQ(game()->rightCount, 0);
}

TEST_F(BeeTest, ACandidateAndItsFrameAreHeldTogetherAndAFrameHeldAloneGoesBack) {
    ASSERT_TRUE(waitForLayout());
    OVBeeKissScene* g = game();
    eng::Sprite* w = distractor();
    eng::Vec2 start = w->position();
    eng::Sprite* box = nullptr;
    for (auto& f : g->frameList)
        if (f->position() == start) box = f.get();
    ASSERT_TRUE(box);
    eng::Vec2 p = grip(w);
    down(p.x, p.y);
    EXPECT_EQ(g->draggedTag, w->tag());
    EXPECT_EQ(g->draggedBox, box->tag());
    EXPECT_EQ(g->dragStart, start);
    EXPECT_EQ(g->boxStart, start);
    // While held, the frame rises from z 33 to 37: in front of the other frames at 33 and 35,
    // still behind the characters at 40.
    EXPECT_EQ(box->zOrder(), 37);
    EXPECT_FLOAT_EQ(box->scale(), 1.2f);
    EXPECT_EQ(count("game3-dianji.mp3"), 1);
    // A second finger picks up nothing more.
    eng::Sprite* other = asked();
    // Sent to the Director directly so that the touch has its own id, 2, while the first finger is
    // still down.
    eng::Director::shared().touchBegan(2, grip(other));
    eng::Director::shared().touchEnded(2, grip(other));
    EXPECT_EQ(g->draggedTag, w->tag());
    move(600, 600);
    EXPECT_EQ(w->position(), eng::Vec2(600, 600));
    // The character's position goes to the finger itself, and the frame follows 10 lower.
    EXPECT_EQ(box->position(), eng::Vec2(600, 590));
    up(600, 600);
    wait(0.25);
    EXPECT_EQ(w->position(), start);

    // The frame's rim above the character holds only the frame; it goes back alone.
    eng::Vec2 rim = start + eng::Vec2(0, 132);
    // 132 above the foot of the slot the touch meets the frame but no character, so draggedBox is
    // set and draggedTag stays -1. With no character held there is nothing to judge on release.
    down(rim.x, rim.y);
    EXPECT_EQ(g->draggedTag, -1);
    EXPECT_EQ(g->draggedBox, box->tag());
    move(381, 340);
    up(381, 340);
    EXPECT_FALSE(judged());
    EXPECT_FALSE(g->boxOpen);
    wait(0.25);
    EXPECT_EQ(box->position(), start);
    EXPECT_TRUE(g->dragOpen && g->boxOpen);
    // A full right answer at the end shows that neither the second finger nor the lone frame left
    // a stale held tag or a closed flag.
    dragTo(asked(), emptyZone());
    EXPECT_EQ(g->rightCount, 1);
}

TEST_F(BeeTest, ARightCharacterMakesTheBeesKissAndFlyOffWithTheWord) {
    ASSERT_TRUE(waitForLayout());
    OVBeeKissScene* g = game();
    eng::Sprite* dragged = asked();
    eng::Sprite* hanging = partner();
    eng::Sprite* other = distractor();
    bool onBee1 = emptyOnBee1();
    eng::Sprite* box = nullptr;
    for (auto& f : g->frameList)
        if (f->position() == dragged->position()) box = f.get();
    ASSERT_TRUE(box);
    // The drag itself takes 0.1 s, so t0 is the moment of the drop, and the sound times below are
    // measured from it.
    double t0 = now() + 0.1;
    clearTrace();
    dragTo(dragged, emptyZone());
    EXPECT_EQ(g->rightCount, 1);
    EXPECT_TRUE(g->lastRight);
    EXPECT_EQ(effects(), (std::vector<std::string>{"game3-dianji.mp3", "game3-right.mp3"}));
    EXPECT_FALSE(g->sign1->visible() || g->sign2->visible());
    // The character takes over the tilt of the sign it replaces, 12 on bee 1 and -12 on bee 2.
    EXPECT_EQ(dragged->rotation(), onBee1 ? 12 : -12);
    EXPECT_EQ(box->zOrder(), 33);
    EXPECT_TRUE(g->turnWords.empty());
    EXPECT_EQ(g->draggedTag, -1);
    EXPECT_EQ(g->draggedBox, -1);
    wait(0.45);
    EXPECT_EQ(dragged->position(), onBee1 ? eng::Vec2(327, 283) : eng::Vec2(699, 283));
    EXPECT_EQ(box->scale(), 0);
    EXPECT_NEAR(box->position().x, onBee1 ? 327 : 699, 0.01);
    // The frame shrinks to nothing 50 above the point where the character hangs, 283 + 50.
    EXPECT_NEAR(box->position().y, 333, 0.01);
    wait(0.6);  // 1.05 s: the others are gone, the star is out
    EXPECT_FALSE(other->visible());
    EXPECT_TRUE(node({1000})->visible());
    EXPECT_TRUE(playedWithPrefix("tavi-right", t0, 0.5));
    wait(1.5);  // 2.55 s: the halves have met, the bees kiss, hearts fly
    // Bee 1 holds the first half whichever half was dragged, so the pair is put in order before
    // the places are compared.
    eng::Sprite* first = onBee1 ? dragged : hanging;
    eng::Sprite* second = onBee1 ? hanging : dragged;
    EXPECT_EQ(first->position().x, 377);  // bobbing
    // Halves and bees move in by the same 50: 327 to 377 and 699 to 649 for the halves, 371 to 421
    // and 655 to 605 for the bees. Only x is compared, as y keeps changing.
    EXPECT_EQ(second->position().x, 649);
    bool hearts = false;
    // Tag 999 is shared with the reminder's sparkle, so the hearts are told apart by position and
    // z instead of by the first child with that tag.
    for (auto& n : g->children())
        hearts |= n->tag() == 999 && n->position() == eng::Vec2(512, 550) && n->zOrder() == 101;
    EXPECT_TRUE(hearts);
    EXPECT_EQ(g->bee1->position().x, 421);
    EXPECT_EQ(g->bee2->position().x, 605);
    EXPECT_NEAR(firstAt("game3-qinzui.mp3", t0), 2.5, 0.02);
    wait(1.35);  // 3.9 s: everything has risen away
    EXPECT_FALSE(first->visible());
    EXPECT_FALSE(second->visible());
    EXPECT_EQ(g->bee1->position(), eng::Vec2(-110, 551));
    EXPECT_EQ(g->bee2->position(), eng::Vec2(1130, 551));
    EXPECT_EQ(node({60})->scaleY(), 0);
    wait(0.2);  // 4.1 s: new bees
    EXPECT_NEAR(firstAt("game3-bee.mp3", t0), 4.0, 0.02);
    EXPECT_NEAR(firstAt("game2-xingxing.mp3", t0), 1.4, 0.02);
    ASSERT_TRUE(waitForLayout());
    EXPECT_NEAR(now() - t0, 7.0, 0.03);
    EXPECT_EQ(g->turnWords.size(), 2u);
}

TEST_F(BeeTest, AWrongCharacterFliesBackTheRightOneFlashesAndPickingStaysClosed) {
    ASSERT_TRUE(waitForLayout());
    OVBeeKissScene* g = game();
    eng::Sprite* wrong = distractor();
    eng::Sprite* right = asked();
    eng::Sprite* hanging = partner();
    eng::Vec2 start = wrong->position();
    double t0 = now() + 0.1;
    clearTrace();
    dragTo(wrong, emptyZone());
    EXPECT_EQ(g->rightCount, 0);
    EXPECT_FALSE(g->lastRight);
    EXPECT_EQ(effects(), (std::vector<std::string>{"game3-dianji.mp3", "game3-wrong.mp3"}));
    EXPECT_EQ(g->hintPosition, right->position());
    // The sparkle is looked up one frame after the drop, when the hint has had a step to run.
    frames(1);
    eng::Node* sparkle = g->childByTag(999);
    ASSERT_TRUE(sparkle);
    EXPECT_EQ(sparkle->position(), g->hintPosition + eng::Vec2(0, 60));
    wait(0.3);
    EXPECT_EQ(wrong->position(), start);
    EXPECT_NEAR(right->scale(), 1.2f, 0.02);
    eng::Vec2 p = grip(right);
    tap(p.x, p.y);  // nothing can be picked up now
    EXPECT_EQ(g->draggedTag, -1);
    wait(0.2);
    EXPECT_TRUE(playedWithPrefix("tavi-wrong", t0, 0.5));
    wait(0.5);  // 1.05 s
    // The turn is cleared in order: the candidates first, then the half on the bee, then the
    // frames.
    EXPECT_FALSE(wrong->visible());
    EXPECT_FALSE(right->visible());
    EXPECT_TRUE(hanging->visible());
    wait(0.5);  // 1.55 s
    EXPECT_FALSE(hanging->visible());
    wait(0.2);  // 1.75 s: the frames lie down
    EXPECT_EQ(node({60})->scaleY(), 0);
    EXPECT_FALSE(g->dragOpen);
    ASSERT_TRUE(waitForLayout());
    // Shorter than the 7 s after a right word because the bees stay and need not fly in again.
    EXPECT_NEAR(now() - t0, 2.0 + 1.5 + 0.2, 0.03);  // the first lay-out again
    EXPECT_EQ(count("game3-bee.mp3"), 0);            // the bees stayed
}

TEST_F(BeeTest, TurnsGrowToThreeCandidatesAfterThreeRightWordsAndFourAfterSix) {
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    EXPECT_EQ(candidateXs(), (std::vector<float>{308, 482, 652}));
    wait(0.1);
    const float xs[] = {308, 482, 652};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(node({60 + i})->position(), eng::Vec2(xs[i], 10));
    EXPECT_FLOAT_EQ(node({62})->scaleY(), 1.0f);
    // A wrong word keeps the size and comes 4 s after the drop.
    double t0 = now() + 0.1;
    dragTo(distractor(), emptyZone());
    ASSERT_TRUE(waitForLayout());
    // With three candidates the gap after a wrong word is 4.0 s, against 3.7 s with two.
    EXPECT_NEAR(now() - t0, 4.0, 0.03);
    EXPECT_EQ(game()->turnWords.size(), 3u);
    for (int i = 0; i < 3; ++i) answerRight();
    ASSERT_TRUE(waitForLayout());
    // Three more right words make six, so the wrong one in between neither added to the count nor
    // reset it.
    EXPECT_EQ(game()->rightCount, 6);
    EXPECT_EQ(candidateXs(), (std::vector<float>{272, 412, 556, 693}));
}

TEST_F(BeeTest, TenRightWordsWinBrushSixAndTheRewardLeadsToTheStorysMenu) {
    std::set<bool> sides;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(waitForLayout()) << i;
        sides.insert(emptyOnBee1());
        clearTrace();
        dragTo(asked(), emptyZone());
        ASSERT_EQ(game()->rightCount, i + 1);
    }
    double t0 = now();
    EXPECT_EQ(sides.size(), 2u);  // either half may be the one to find
    EXPECT_FALSE(game()->touchEnabled());
    wait(0.55);
    EXPECT_TRUE(playedWithPrefix("taviend-", t0, 0.5));
    wait(0.5);
    EXPECT_TRUE(node({1009})->visible());
    wait(2.5);  // 3.55 s
    // The reward must be absent at 3.55 s and present at 3.65 s, which pins its start to that
    // tenth of a second.
    EXPECT_EQ(scene()->childByTag(OVNewBrushScene::kTag), nullptr);
    wait(0.1);
    auto* reward = scene()->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag);
    ASSERT_TRUE(reward);
    EXPECT_EQ(reward->awardedBrush, 6);
    EXPECT_EQ(reward->rewardGameCode, 2);
    // Reads the settings again from storage, so the next check proves that the brush was saved and
    // not just set in memory.
    eng::Settings::shared().reload();
    EXPECT_TRUE(BrushStore::isUnlocked(6));
    // Long enough to pass the 4 s and 7 s at which new bees and a new layout would follow an
    // ordinary right word. The trace was last cleared before the tenth drop, so the bee sound of
    // earlier turns does not count.
    wait(5);
    EXPECT_EQ(count("game3-bee.mp3"), 0);  // the bees do not come back
    EXPECT_TRUE(game()->turnWords.empty());

    tap(414, 389);
    expectHomeAfterGame("OVBeeKissScene");
    // The game leaves nothing behind.
    EXPECT_EQ(eng::objects::live<OVBeeKissScene>(), 0);
    EXPECT_FALSE(eng::SpriteFrameCache::shared().hasAtlas("game3BeeKissImage.plist"));
}

TEST_F(BeeTest, ACandidatePickedUpDuringTheRemindersPulseStaysItsSize) {
    ASSERT_TRUE(waitForLayout());
    // waitForLayout returns 0.2 s after the layout, so 9.9 s more reach 10.1 s, just after the
    // reminder starts at 10 s.
    wait(9.9);  // the asked character is pulsing
    ASSERT_GT(asked()->scale(), 1.05f);
    eng::Vec2 p = grip(asked());
    down(p.x, p.y);
    EXPECT_FLOAT_EQ(asked()->scale(), 1.0f);
    wait(0.5);
    // Checked again half a second later, since a pulse that was still running would have changed
    // the scale by then.
    EXPECT_FLOAT_EQ(asked()->scale(), 1.0f);
    up(p.x, p.y);
}
