/*
 * Plays the game as a chain of timed turns. init builds the stage from the tables below;
 * setFrameShow raises the frames and schedules layOut, which draws an asked character, hangs its
 * other half under one bee and opens picking. The touch handlers carry a candidate and its frame
 * together, and judge takes over when both are let go in the zone of the bee with the empty sign.
 * judge schedules setFrameShow again, so the loop runs until rightCount reaches kWordsToWin. The
 * parity of partnerTag tells which side is empty, and dragOpen and boxOpen keep picking shut from
 * a judged drop to the next layout.
 */
#include "games/OVBeeKissScene.h"

#include <algorithm>
#include <initializer_list>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVBeeKissScene;
namespace act = eng::act;

constexpr const char* kAtlas = "game3BeeKissImage.plist";

// ---- the stage, in the order it is built
struct Piece {
    const char* frame;
    eng::Vec2 position;
    int z;
    eng::Ref<eng::Sprite> Self::*member;
};
// clang-format off
const Piece kPieces[] = {
    // frame              position      z   member
    {"game3bg.png",       {512, 384},   4,  nullptr},
    {"G3lion0010.png",    {910, 161},   10, &Self::lion},
    {"game3bee1.png",     {-110, 546},  10, &Self::bee1},
    {"game3bee01.png",    {1130, 546},  10, &Self::bee2},
};
// What hangs under each bee, in the bee's own space.
struct Hanging {
    const char* frame;
    eng::Vec2 position;
    float rotation;
    bool mirrored;
    bool hidden;
    eng::Ref<eng::Sprite> Self::*bee;
    eng::Ref<eng::Sprite> Self::*member;
};
// Built after kPieces, because each row is added to a bee that must already exist. As children of
// the bees, barrels and signs travel with them and need no moves of their own.
const Hanging kHangings[] = {
    // frame              position    rotation mirror hidden bee         member
    {"game3barrel.png",   {81, -50},  0,       false, false, &Self::bee1, &Self::barrel1},
    {"game3barrel.png",   {131, -50}, 0,       true,  false, &Self::bee2, &Self::barrel2},
    {"g3word0013.png",    {81, -80},  12,      false, true,  &Self::bee1, &Self::sign1},
    {"g3word0013.png",    {130, -80}, -12,     false, true,  &Self::bee2, &Self::sign2},
};

// The clouds drift across and back forever: start x, lowest y, spread of y,
// then the legs (a zero distance is a pause).
struct Leg {
    float seconds;
    float dx;
};
struct Cloud {
    float x, y;
    uint32_t spread;
    Leg legs[3];
};
// The distances in each row add up to zero, so act::forever starts every round at the same x. The
// first cloud goes 1094 right in 28 s, waits 5 s and comes 1094 back in 25 s.
const Cloud kClouds[] = {
    {-35,  350, 100, {{28, 1094},  {5, 0},     {25, -1094}}},
    {1094, 400, 100, {{35, -1094}, {10, 0},    {30, 1094}}},
    {-35,  500, 150, {{3, 0},      {20, 1094}, {30, -1094}}},
    {1094, 580, 90,  {{3, 0},      {20, -1094}, {30, 1094}}},
};
// clang-format on
constexpr int kCloudZ = 5;

// One voice for two neighbouring characters, in the order of the word frames; playEffc halves the
// character index to get here, so the order must match the frames g3word0001 to g3word0012.
const char* const kWordVoices[] = {"game3-haigui.mp3", "game3-kedou.mp3", "game3-pangxie.mp3",
                                   "game3-qingwa.mp3", "game3-woniu.mp3", "game3-xiaoniao.mp3"};

constexpr int kWordZ = 40;
const eng::Vec2 kWordAway{-200, -200};
// From the back: resting frame 33, overlay 35, lifted frame 37, character 40. A frame in the hand
// thus passes in front of the overlays left in the slots, and the character stays in front of its
// frame.
constexpr int kFrameZ = 33;
constexpr int kFrameLiftedZ = 37;
constexpr int kOverlayZ = 35;
const eng::Vec2 kFrameAway{-400, -400};
const eng::Vec2 kSlotAway{100, -100};

// ---- slots by turn size (index N - 2), y 10 for candidates and frames alike
constexpr float kSlotY = 10;
// A turn of three reads entry 1: x 308, 482 and 652. Candidates and frames share these points, so
// one touch can catch a character together with its frame, which judge needs.
const std::vector<float> kSlotX[] = {{392, 587}, {308, 482, 652}, {272, 412, 556, 693}};

// ---- the bees
const eng::Vec2 kBee1Home{371, 546};
const eng::Vec2 kBee2Home{655, 546};
const eng::Vec2 kBee1Away{-110, 551};
const eng::Vec2 kBee2Away{1130, 551};
const eng::Vec2 kUnderBee1{327, 283};
const eng::Vec2 kUnderBee2{699, 283};
const eng::Vec2 kSignBee1{327, 333};
const eng::Vec2 kSignBee2{699, 333};
constexpr float kHangAngle = 12;
const eng::Vec2 kRise{0, 317};
const eng::Vec2 kHeartsAt{512, 550};

// Drop zones below the two bees (edges inside); they overlap for x 512..514.
const eng::Rect kBee1Zone{248, 230, 514 - 248, 451 - 230};
// The overlap needs no tie-break: onTouchEnded tests just the zone of the bee whose sign is empty.
const eng::Rect kBee2Zone{512, 230, 857 - 512, 451 - 230};

constexpr float kVoiceRepeat = 8;
constexpr float kReminderEvery = 10;
constexpr int kStarMode = 500;
const eng::Vec2 kSparkleAbove{0, 60};
constexpr float kEndDelay = 3.6f;

// A missing frame gives an empty sprite instead of null, because the stage code uses the result
// unchecked.
eng::Ref<eng::Sprite> frameSprite(const std::string& name) {
    auto s = eng::Sprite::createWithFrame(name);
    return s ? s : eng::Sprite::createEmpty();
}

// Three hops of 0.1 s each, 0.3 s in all, with no net movement, so the moves that follow start
// from an unchanged position.
eng::Ref<eng::Action> bob() {
    return act::repeat(act::sequence(act::moveBy(0.05f, {0, 10}), act::moveBy(0.05f, {0, -10})), 3);
}

eng::Ref<eng::Action> pulse() {
    return act::sequence(act::scaleTo(0.3f, 1.2f), act::scaleTo(0.3f, 1.0f));
}

}  // namespace

eng::Ref<eng::Scene> OVBeeKissScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVBeeKissScene> OVBeeKissScene::create() {
    return eng::create<OVBeeKissScene>();
}

// Refs and children are let go before the atlas and the unused textures, so the scene's own
// sprites no longer hold them at the purge. The page view is closed only if init got far enough to
// open it.
OVBeeKissScene::~OVBeeKissScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVBeeKissScene");
    wordPool.clear();
    turnWords.clear();
    frameList.clear();
    for (auto m : {&Self::bee1, &Self::bee2, &Self::barrel1, &Self::barrel2, &Self::sign1,
                   &Self::sign2, &Self::lion})
        (this->*m).reset();
    removeAllChildren();
    eng::SpriteFrameCache::shared().removeAtlas(kAtlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVBeeKissScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVBeeKissScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    rightCount = 0;
    targetWord = -1;
    draggedTag = -1;
    partnerTag = -1;
    draggedBox = -1;
    lastRight = true;
    dragOpen = boxOpen = false;

    // Must come before the first frameSprite call, since the pieces, hangings, clouds, frames and
    // characters are made by frame name.
    eng::SpriteFrameCache::shared().addAtlas(kAtlas);
    for (const Piece& p : kPieces) {
        auto sprite = frameSprite(p.frame);
        sprite->setPosition(p.position);
        add(sprite, p.z);
        if (p.member) this->*p.member = sprite;
    }
    // Needs the lion, which the loop above has just stored.
    taviSayAction();
    for (const Hanging& h : kHangings) {
        auto sprite = frameSprite(h.frame);
        sprite->setPosition(h.position);
        sprite->setRotation(h.rotation);
        sprite->setFlipX(h.mirrored);
        sprite->setVisible(!h.hidden);
        (this->*h.bee)->add(sprite, 10);
        this->*h.member = sprite;
    }
    wordSlots.fill(kSlotAway);
    boxSlots.fill(kSlotAway);
    initVoice();
    cloudAction();
    initBoxban();
    initWord();

    beeAndBarrelFlyAction();
    auto& audio = eng::Audio::shared();
    audio.playEffect("game3-tavi.mp3");
    audio.playMusic("game3-bgmusic.mp3", true);

    // The bees land after 1.5 s. The frames' turn starts at 3.7 s and the first characters appear
    // 1.5 s later, at 5.2 s, when the lion's opening talk of 4.5 s is over.
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 3.7f);
    for (int tag : {kTagPauseButton, kTagStarBoard})
        if (eng::Node* n = childByTag(tag)) n->setVisible(true);
    return true;
}

eng::Sprite* OVBeeKissScene::word(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

eng::Sprite* OVBeeKissScene::frame(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

void OVBeeKissScene::initVoice() {
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
}

// ---- the sky and the bees

void OVBeeKissScene::cloudAction() {
    auto& random = eng::Random::shared();
    for (size_t i = 0; i < std::size(kClouds); ++i) {
        const Cloud& c = kClouds[i];
        auto cloud = frameSprite("game3cloud.png");
        // A start height of 350 with a spread of 100 gives y from 350 to 449. The spread is a
        // divisor and must not be zero.
        cloud->setPosition(c.x, c.y + float(random.next() % c.spread));
        std::vector<eng::Ref<eng::Action>> legs;
        for (const Leg& leg : c.legs)
            legs.push_back(leg.dx == 0 ? act::delay(leg.seconds)
                                       : act::sineInOut(act::moveBy(leg.seconds, {leg.dx, 0})));
        cloud->run(act::forever(act::sequence(legs)));
        add(cloud, kCloudZ, kFirstCloudTag + int(i));
    }
}

// Old actions are stopped first, or a second endless wing loop would pile up on the one from the
// last flight. The wing loop and the flight then run side by side on each bee.
void OVBeeKissScene::beeAndBarrelFlyAction() {
    bee1->stopAllActions();
    bee2->stopAllActions();
    eng::Audio::shared().playEffect("game3-bee.mp3");
    bee1->run(act::forever(frames("game3bee%d.png", {1, 2}, 0.15f)));
    bee2->run(act::forever(frames("game3bee%02d.png", {1, 2}, 0.15f)));
    bee1->run(act::sineIn(act::moveTo(1.5f, kBee1Home)));
    bee2->run(act::sineIn(act::moveTo(1.5f, kBee2Home)));
}

// Takes 0.5 + 0.3 + 1.0 = 1.8 s and leaves the wing loop running. The bees close in from x 371 and
// 655 to 421 and 605. Only bee 1 plays the kiss sound, so it is heard once.
void OVBeeKissScene::rightBeeFlyAction() {
    bee1->run(act::sequence(
        act::sineIn(act::moveBy(0.5f, {50, 0})), act::call([this] { playBeeKissEffc(); }), bob(),
        act::sineIn(act::moveBy(1.0f, kRise)),
        act::call([this](eng::Node* n) { resetBee1Position(static_cast<eng::Sprite*>(n)); })));
    bee2->run(act::sequence(
        act::sineIn(act::moveBy(0.5f, {-50, 4})), bob(), act::sineIn(act::moveBy(1.0f, kRise)),
        act::call([this](eng::Node* n) { resetBee2Position(static_cast<eng::Sprite*>(n)); })));
}

// Called at the top of the rise, so that the next beeAndBarrelFlyAction brings the bee in from the
// side rather than down from above.
void OVBeeKissScene::resetBee1Position(eng::Sprite* sprite) {
    sprite->setPosition(kBee1Away);
}

void OVBeeKissScene::resetBee2Position(eng::Sprite* sprite) {
    sprite->setPosition(kBee2Away);
}

// ---- the turn

void OVBeeKissScene::initPoint() {
    boxSlots.fill(kSlotAway);
    const auto& xs = kSlotX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) boxSlots[i] = {xs[i], kSlotY};
}

void OVBeeKissScene::initTempWordPoint() {
    wordSlots.fill(kSlotAway);
    const auto& xs = kSlotX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) wordSlots[i] = {xs[i], kSlotY};
}

void OVBeeKissScene::initBoxban() {
    frameList.clear();
    for (int i = 0; i < kFrameCount; ++i) {
        for (bool overlay : {false, true}) {
            auto f = frameSprite(overlay ? "game3frame2.png" : "game3frame.png");
            f->setAnchor({0.5f, 0});
            f->setPosition(kFrameAway);
            // Zero height means the frame is down: onTouchBegan refuses to lift it, and riseFrames
            // grows it from its bottom edge, where the anchor sits.
            f->setScaleY(0);
            add(f, overlay ? kOverlayZ : kFrameZ,
                (overlay ? kFirstOverlayTag : kFirstFrameTag) + i);
            // Only the lower frames can be picked up; an overlay stays in its slot while its frame
            // is dragged.
            if (!overlay) frameList.push_back(f);
        }
    }
}

// Character j goes to pool index j - 1 with tag 29 + j. So index i has tag kFirstWordTag + i, and
// layOut relies on this to turn a random index into a tag.
void OVBeeKissScene::initWord() {
    wordPool.clear();
    for (int j = 1; j <= kWordCount; ++j) {
        auto w = frameSprite(eng::frameNames("g3word%04d.png", {j}).front());
        w->setAnchor({0.5f, 0});
        w->setPosition(kWordAway);
        add(w, kWordZ, kFirstWordTag - 1 + j);
        wordPool.push_back(w);
    }
}

void OVBeeKissScene::removeWordSprite() {
    for (int tag = kFirstWordTag; tag < kFirstWordTag + kWordCount; ++tag)
        while (eng::Node* w = childByTag(tag)) remove(w);
}

void OVBeeKissScene::setBoxPosition() {
    int n = turnSize(rightCount);
    for (int i = 0; i < n; ++i) {
        if (eng::Node* f = childByTag(kFirstFrameTag + i)) f->setPosition(boxSlots[size_t(i)]);
        if (eng::Node* o = childByTag(kFirstOverlayTag + i)) o->setPosition(boxSlots[size_t(i)]);
    }
}

// The wait is part of each action and should not end before setBoxPosition has run, or the frames
// would grow off stage.
void OVBeeKissScene::riseFrames(int n, float after) {
    for (int i = 0; i < n; ++i)
        for (int base : {kFirstFrameTag, kFirstOverlayTag})
            if (eng::Node* f = childByTag(base + i))
                f->run(act::sequence(act::delay(after), act::scaleTo(0.3f, 1.0f)));
}

void OVBeeKissScene::setFrameShow() {
    // judge schedules this call after the tenth right answer too; returning here keeps another
    // turn from being laid out.
    if (rightCount >= kWordsToWin) return;
    initPoint();
    int n = turnSize(rightCount);
    // Also taken again after a wrong first answer, as rightCount is then still 0. Characters and
    // frames arrive together at 1.5 s, so layOut opens picking a little later.
    if (rightCount == 0) {
        scheduleOnce(
            "layOut", [this](float) { getTwoChinese(); }, 1.5f);
        scheduleOnce(
            "setBoxPosition", [this](float) { setBoxPosition(); }, 1.5f);
        riseFrames(2, 1.5f);
        return;
    }
    // After a right answer the bees need time to leave and return. Counted from the drop, this
    // call comes at 2 s and the layout at 2 + 3 + 2 = 7 s, while the bees are back at 5.5 s. After
    // a wrong answer the layout comes at 4 s.
    float a = lastRight ? 3.0f : 0.0f;
    void (Self::*lay)() = n == 2   ? &Self::getTwoChinese
                          : n == 3 ? &Self::getThreeChinese
                                   : &Self::getFourChinese;
    scheduleOnce(
        "layOut", [this, lay](float) { (this->*lay)(); }, a + 2.0f);
    // The frames move into place while still flat, start to rise half a second later and are up
    // 0.2 s before the characters appear.
    scheduleOnce(
        "setBoxPosition", [this](float) { setBoxPosition(); }, a + 1.0f);
    riseFrames(n, a + 1.5f);
}

void OVBeeKissScene::getTwoChinese() {
    layOut(2);
}
void OVBeeKissScene::getThreeChinese() {
    layOut(3);
}
void OVBeeKissScene::getFourChinese() {
    layOut(4);
}

// Builds a turn of n candidates: the asked character plus n - 1 others. All character sprites are
// made anew, which drops the hiding, turning and running actions left by the last turn.
void OVBeeKissScene::layOut(int n) {
    if (rightCount == 0)
        scheduleOnce(
            "delelayPlayClick", [this](float) { delelayPlayClick(); }, 0.2f);
    else
        dragOpen = boxOpen = true;

    initTempWordPoint();
    // The pool must be rebuilt in full before the draw, because the index drawn below doubles as
    // the character's number in targetWord.
    wordPool.clear();
    turnWords.clear();
    removeWordSprite();
    initWord();
    schedule(
        "giveAWarning", [this](float) { giveAWarning(); }, kReminderEvery);
    // Set back only now, after setFrameShow has used the old value to choose its delays.
    lastRight = true;

    auto& random = eng::Random::shared();
    size_t i = random.next() % wordPool.size();
    targetWord = int(i);
    turnWords.push_back(wordPool[i]);
    // Spoken at once, since the schedule below brings only the repeats.
    playEffc();
    schedule(
        "playEffc", [this](float) { playEffc(); }, kVoiceRepeat);

    // The other half hangs on its own side: the first character under bee 1.
    bool secondAsked = targetWord % 2 == 1;
    // Characters 2k and 2k + 1 form a word. If index 4 is asked (tag 34), its partner has tag 35
    // and hangs under bee 2, and bee 1 shows the empty sign; if 5 is asked, the partner has tag 34
    // under bee 1.
    partnerTag = kFirstWordTag + (secondAsked ? targetWord - 1 : targetWord + 1);
    eng::Sprite* partner = word(partnerTag);
    if (partner) {
        partner->setPosition(secondAsked ? kUnderBee1 : kUnderBee2);
        partner->setRotation(secondAsked ? kHangAngle : -kHangAngle);
    }
    (secondAsked ? sign2 : sign1)->setVisible(true);
    // Both halves leave the pool, so the asked character can't be dealt twice and the one already
    // hanging can't become a candidate.
    std::erase_if(wordPool, [this](const auto& w) {
        return w->tag() == partnerTag || w->tag() == kFirstWordTag + targetWord;
    });

    // Each pick is erased at once, so no candidate repeats. A turn of four draws three from the
    // ten characters left.
    for (int d = 1; d < n && !wordPool.empty(); ++d) {
        size_t pick = random.next() % wordPool.size();
        turnWords.push_back(wordPool[pick]);
        wordPool.erase(wordPool.begin() + long(pick));
    }
    uint32_t size = uint32_t(turnWords.size());
    // Mixes the candidates, as the asked one was put in first and would otherwise stand in the
    // leftmost slot.
    for (int s = 0; s < 100 && size > 1; ++s) {
        uint32_t a = random.next() % size;
        uint32_t b = random.next() % size;
        std::swap(turnWords[a], turnWords[b]);
    }
    for (size_t c = 0; c < turnWords.size() && c < wordSlots.size(); ++c)
        turnWords[c]->setPosition(wordSlots[c]);
}

void OVBeeKissScene::delelayPlayClick() {
    dragOpen = boxOpen = true;
}

// Runs when a piece is back in its slot. If picking opened earlier, onTouchBegan could store a
// point on the way as the piece's home.
void OVBeeKissScene::moveBackChang() {
    dragOpen = boxOpen = true;
}

// rightCount has already been raised by a right answer, so the third one gives m = 3 although two
// frames may be up; a frame still at zero height just stays flat. The used frame, shrunk to
// nothing by answerRight, gets its full width back here.
void OVBeeKissScene::boxSetBelow() {
    int m = rightCount <= 2 ? 2 : rightCount <= 5 ? 3 : 4;
    for (int i = 0; i < m; ++i)
        for (int base : {kFirstFrameTag, kFirstOverlayTag})
            if (eng::Node* f = childByTag(base + i))
                f->run(act::sequence(act::delay(1.6f), act::scaleTo(0.1f, 1.0f, 0.0f)));
}

// The burst point is fixed at the call, 60 above the given place, and does not follow the sprite.
// Two rounds of burst and pulse take 1.2 s.
void OVBeeKissScene::liziAction(eng::Sprite* sprite, eng::Vec2 at) {
    if (!sprite) return;
    eng::Vec2 where = at + kSparkleAbove;
    sprite->run(act::repeat(
        act::sequence(act::call([this, where] { addParticle("game2Fish.plist", where); }), pulse()),
        2));
}

void OVBeeKissScene::giveAWarning() {
    playWarningLizi();
}

void OVBeeKissScene::playWarningLizi() {
    // No character has been asked before the first layout.
    if (targetWord < 0) return;
    eng::Sprite* asked = word(kFirstWordTag + targetWord);
    if (asked) liziAction(asked, asked->position());
}

void OVBeeKissScene::playWrongLizi() {
    liziAction(word(kFirstWordTag + targetWord), hintPosition);
}

// ---- touches

bool OVBeeKissScene::onTouchBegan(const eng::Touch& touch) {
    // One finger drags at a time.
    if (dragTouch_ != -1 && touch.id != dragTouch_) return true;
    if (dragTouch_ == touch.id) {
        // Its release never came (the dialog took the touch): put back what it held.
        sendBack(draggedTag != -1 ? word(draggedTag) : nullptr,
                 draggedBox != -1 ? frame(draggedBox) : nullptr);
        draggedTag = draggedBox = dragTouch_ = -1;
        return true;
    }
    eng::Vec2 p = toNode(touch.location);
    // The first hit clears dragOpen, and the check at the top of the loop then skips the rest, so
    // one touch takes at most one candidate.
    for (auto& c : turnWords) {
        if (!dragOpen || !c->boundingBox().contains(p)) continue;
        dragOpen = false;
        eng::Audio::shared().playEffect("game3-dianji.mp3");
        dragStart = c->position();
        c->stopAllActions();  // a reminder's pulse would go on in the child's hand
        c->setScale(1.0f);
        draggedTag = c->tag();
        dragTouch_ = touch.id;
    }
    // Runs even if a candidate was just taken: the same touch is meant to lift the frame around it
    // as well. boxOpen limits it to one frame.
    for (auto& f : frameList) {
        // A flattened frame is not there to be held.
        if (!boxOpen || f->scaleY() <= 0 || !f->boundingBox().contains(p)) continue;
        boxOpen = false;
        f->setZOrder(kFrameLiftedZ);
        f->setScale(1.2f);
        draggedBox = f->tag();
        boxStart = f->position();
        dragTouch_ = touch.id;
    }
    return true;
}

void OVBeeKissScene::onTouchMoved(const eng::Touch& touch) {
    if (touch.id != dragTouch_) return;
    eng::Vec2 p = toNode(touch.location);
    if (eng::Sprite* w = draggedTag != -1 ? word(draggedTag) : nullptr) w->setPosition(p);
    if (eng::Sprite* f = draggedBox != -1 ? frame(draggedBox) : nullptr)
        f->setPosition(p.x, p.y - 10);
}

void OVBeeKissScene::onTouchEnded(const eng::Touch& touch) {
    if (touch.id != dragTouch_ || (draggedTag == -1 && draggedBox == -1)) return;
    dragTouch_ = -1;
    eng::Vec2 p = toNode(touch.location);
    eng::Sprite* w = draggedTag != -1 ? word(draggedTag) : nullptr;
    eng::Sprite* f = draggedBox != -1 ? frame(draggedBox) : nullptr;
    // Character tags start at the even 30, so an odd partnerTag is a second character. It hangs
    // under bee 2, which leaves bee 1 empty.
    bool emptyOnBee1 = partnerTag % 2 == 1;
    bool inZone = emptyOnBee1 ? kBee1Zone.contains(p) : kBee2Zone.contains(p);
    if (w && f && inZone)
        judge();
    else
        sendBack(w, f);  // also a candidate or a frame held alone
    // Cleared last, because judge still looks up the dragged character and frame by these tags.
    draggedTag = -1;
    draggedBox = -1;
}

// Either pointer may be null, and what is held glides home in 0.2 s. Picking stays shut for that
// time and is reopened by the end of the move.
void OVBeeKissScene::sendBack(eng::Sprite* w, eng::Sprite* f) {
    if (w)
        w->run(act::sequence(act::sineIn(act::moveTo(0.2f, dragStart)),
                             act::call([this] { moveBackChang(); })));
    if (f) {
        f->setZOrder(kFrameZ);
        f->setScale(1.0f);
        f->run(act::sineIn(act::moveTo(0.2f, boxStart)));
        // Held alone, nothing else reopens picking.
        if (!w) f->run(act::sequence(act::delay(0.2f), act::call([this] { moveBackChang(); })));
    }
}

// Called only with both a character and a frame in hand. Picking is not reopened here, so nothing
// can be lifted until layOut starts the next turn.
void OVBeeKissScene::judge() {
    unschedule("playEffc");
    unschedule("giveAWarning");
    bool onBee1 = partnerTag % 2 == 1;
    (onBee1 ? sign1 : sign2)->setVisible(false);
    eng::Sprite* dragged = word(draggedTag);
    eng::Sprite* box = frame(draggedBox);
    // The tag of the asked character, found from its partner: partner 35 on a turn with bee 1
    // empty gives 34.
    int pair = onBee1 ? partnerTag - 1 : partnerTag + 1;
    if (draggedTag == pair)
        answerRight(onBee1, dragged, box);
    else
        answerWrong(dragged, box);

    // Comes after the answer, which sends the frame home or onto the sign within 0.4 s; the
    // flattening waits 1.6 s and so does not cut into it.
    boxSetBelow();
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 2.0f);
    if (eng::Sprite* partner = word(partnerTag)) wordPool.emplace_back(partner);
    for (auto& c : turnWords) wordPool.push_back(c);
    turnWords.clear();
    if (rightCount >= kWordsToWin) {
        setTouchEnabled(false);
        CollectionTime(kBrush, kEndDelay);
    }
}

void OVBeeKissScene::answerRight(bool onBee1, eng::Sprite* dragged, eng::Sprite* box) {
    lastRight = true;
    // Raised before taviYesAction, which compares it with kWordsToWin to choose the closing voice
    // for the tenth word.
    ++rightCount;
    eng::Audio::shared().playEffect("game3-right.mp3");
    taviYesAction();

    box->run(act::sequence(act::sineIn(act::moveTo(0.2f, onBee1 ? kSignBee1 : kSignBee2)),
                           act::scaleTo(0.2f, 0)));
    box->setZOrder(kFrameZ);

    dragged->setScale(1.0f);
    dragged->setRotation(onBee1 ? kHangAngle : -kHangAngle);
    // Takes 0.3 + 0.6 + 0.6 = 1.5 s, so it is over before the fly-off started below makes its
    // first move at 2 s. The fly-off moves by distances and depends on the character having
    // arrived.
    dragged->run(act::sequence(act::sineIn(act::moveTo(0.3f, onBee1 ? kUnderBee1 : kUnderBee2)),
                               pulse(), pulse()));
    // The word flies off with the bees: both halves meet in the middle, bob and rise.
    auto flyOff = [](eng::Vec2 toward, bool eased) {
        auto meet = act::moveBy(0.5f, toward);
        return act::sequence(act::delay(2.0f), eased ? act::sineIn(meet) : meet, bob(),
                             act::sineIn(act::moveBy(1.0f, kRise)), act::hide());
    };
    eng::Sprite* partner = word(partnerTag);
    if (partner) partner->run(flyOff(onBee1 ? eng::Vec2{-50, 0} : eng::Vec2{50, 0}, true));
    // Runs beside the action above. Its 2 s wait matches the delay of rightBeeFlyAction, and its
    // meet, bob and rise last as long as the bees' own, so word and bees leave together at 3.8 s.
    dragged->run(flyOff(onBee1 ? eng::Vec2{50, 0} : eng::Vec2{-50, 0}, onBee1));

    for (auto& c : turnWords)
        if (c.get() != dragged) c->run(act::sequence(act::delay(1.0f), act::hide()));

    showXingXing(rightCount, kStarMode);
    scheduleOnce(
        "rightBeeFlyAction", [this](float) { rightBeeFlyAction(); }, 2.0f);
    scheduleOnce(
        "hearts", [this](float) { addParticle("bbbeee112.plist", kHeartsAt); }, 2.5f);
    // The bees are put back at their side points at 3.8 s, just before this flight in. After the
    // last word they stay away.
    if (rightCount < kWordsToWin)
        scheduleOnce(
            "beeAndBarrelFlyAction", [this](float) { beeAndBarrelFlyAction(); }, 4.0f);
}

void OVBeeKissScene::answerWrong(eng::Sprite* dragged, eng::Sprite* box) {
    lastRight = false;
    eng::Audio::shared().playEffect("game3-wrong.mp3");
    taviNoAction();
    dragged->run(act::sineIn(act::moveTo(0.2f, dragStart)));

    if (eng::Sprite* right = word(kFirstWordTag + targetWord)) {
        // The right candidate was not the one dragged, so it still stands in its slot and the hint
        // appears there.
        hintPosition = right->position();
        playWrongLizi();
    }
    if (eng::Sprite* partner = word(partnerTag))
        partner->run(act::sequence(act::delay(1.5f), act::hide()));
    box->setZOrder(kFrameZ);
    box->setScale(1.0f);
    box->run(act::sineIn(act::moveTo(0.2f, boxStart)));
    // Includes the dragged character, which is home after 0.2 s and so is seen back in its slot
    // before it disappears.
    for (auto& c : turnWords) c->run(act::sequence(act::delay(1.0f), act::hide()));
}

// ---- sounds and the lion

void OVBeeKissScene::playEffc() {
    if (targetWord < 0) return;
    // Both halves of a word give the same voice: indexes 4 and 5 both lead to entry 2.
    size_t w = size_t((targetWord - targetWord % 2) / 2);
    if (w < wordVoices.size()) eng::Audio::shared().playEffect(wordVoices[w]);
}

void OVBeeKissScene::playBeeKissEffc() {
    eng::Audio::shared().playEffect("game3-qinzui.mp3");
}

void OVBeeKissScene::taviSayAction() {
    lion->stopAllActions();
    lion->run(act::forever(frames("G3lion%04d.png", {10, 11, 12, 13, 14}, 0.25f)));
    scheduleOnce(
        "taviChangeAction", [this](float) { taviChangeAction(); }, 4.5f);
}

// Does not stop what the lion is doing; taviChangeAction clears the old loop first, so that two
// frame loops don't run on one sprite.
void OVBeeKissScene::taviWaitAction() {
    lion->run(
        act::forever(act::sequence(frames("G3lion%04d.png", {3, 4}, 0.4f), act::delay(1.5f))));
}

void OVBeeKissScene::taviChangeAction() {
    lion->stopAllActions();
    taviWaitAction();
}

void OVBeeKissScene::taviYesAction() {
    lion->stopAllActions();
    playTavisEffc(rightCount == kWordsToWin ? kVoiceEnd : kVoiceRight, 0.5f);
    // Unlike the talking and waiting loops this one ends, and its last step returns the lion to
    // waiting. taviNoAction works the same way.
    lion->run(act::sequence(frames("G3lion%04d.png", {8, 9}, 0.25f, 2),
                            act::call([this] { taviChangeAction(); })));
}

void OVBeeKissScene::taviNoAction() {
    lion->stopAllActions();
    playTavisEffc(kVoiceWrong, 0.5f);
    lion->run(act::sequence(frames("G3lion%04d.png", {5, 6, 7}, 0.25f),
                            act::call([this] { taviChangeAction(); })));
}
