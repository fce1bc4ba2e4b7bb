/*
 * Plays a drag game: two monsters drop in, one board shows half of a word, and the player drags
 * the other half up from the plates. monsterComeIn drops the monsters, setFrameShow raises the
 * plates, showWords deals the candidates, and the touch handlers pass a drop to judge. A right
 * answer raises rightCount, which selects the next colours, positions and turn size; a wrong one
 * deals again at the same count. Even tags are left halves and odd tags right halves, and much of
 * the logic rests on that. The steps are joined by timers, so their delays must be changed
 * together.
 */
#include "games/OVMonsterScene.h"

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

using Self = OVMonsterScene;
namespace act = eng::act;

// Added in init before the first sprite is made from a frame, and removed in the destructor after
// the sprites are gone.
const char* const kAtlases[] = {"game5MonsterImages.plist", "game3BeeKissImage.plist"};

// ---- the stage, in the order it is built
struct Piece {
    const char* picture;
    bool isFile;
    // Monsters, hands and boards are given where they wait before the drop. A board at y 896 lands
    // at 428, where the hidden question marks already stand.
    eng::Vec2 position;
    int z;
    bool mirrored;
    bool hidden;
    // Null when no later step needs the sprite, as with the background. Otherwise init stores the
    // sprite through this pointer and the destructor releases it the same way.
    eng::Ref<eng::Sprite> Self::*member;
};
// clang-format off
const Piece kPieces[] = {
    // picture                 file   position     z    mirror hidden member
    {"game5_bj.jpg",           true,  {512, 384},  4,   false, false, nullptr},
    {"G3lion0010.png",         false, {910, 161},  10,  false, false, &Self::lion},
    {"game5_red_1.png",        false, {209, 973},  12,  false, false, &Self::leftMonster},
    {"game5_violets_1.png",    false, {815, 973},  12,  true,  false, &Self::rightMonster},
    {"game5_red_shou.png",     false, {209, 973},  16,  false, false, &Self::leftHand},
    {"game5_violets_shou.png", false, {805, 973},  16,  false, false, &Self::rightHand},
    {"game5_ziban.png",        false, {220, 896},  14,  false, false, &Self::leftBoard},
    {"game5_ziban.png",        false, {814, 896},  14,  true,  false, &Self::rightBoard},
    {"game5_wenhao.png",       false, {220, 428},  100, false, true,  &Self::leftMark},
    {"game5_wenhao.png",       false, {814, 428},  100, false, true,  &Self::rightMark},
};
// clang-format on

const char* const kWordVoices[] = {"game5-heixiong.mp3", "game5-hualu.mp3",    "game5-huli.mp3",
                                   "game5-laohu.mp3",    "game5-shanyang.mp3", "game5-tuzi.mp3"};
const char* const kMonsterVoices[] = {"game5-wrong1.mp3", "game5-wrong2.mp3", "game5-wrong3.mp3"};

constexpr int kWordZ = 50;
const eng::Vec2 kWordAway{-300, -200};
constexpr int kPlateZ = 30;
const eng::Vec2 kPlateAway{-400, -400};
// Slots beyond the current turn size keep this point below the stage, so a leftover slot never
// lies on the plates.
const eng::Vec2 kSlotAway{100, -100};

// ---- monster colours by the number of right words when they drop in
enum Colour { Red, Yellow, Green, Blue, Violets };
const char* const kColourName[] = {"red", "yellow", "green", "blue", "violets"};
// The blink frame of the waiting animation.
const int kBlinkFrame[] = {2, 2, 3, 3, 3};

enum class Part { LeftBoard, RightBoard, LeftMark, RightMark, LeftHand, RightHand };
struct Shift {
    Part part;
    eng::Vec2 to;
};
// One row for each count of right words. A part without a shift stays where it was: the end of a
// jump sends monsters, hands and boards home, but the question marks keep their last shift. The
// left mark moved to x 220 in row 1 therefore still stands there in row 7.
struct TurnLook {
    Colour left, right;
    std::vector<Shift> shifts;  // applied before the drop
};
// clang-format off
const TurnLook kTurns[] = {
    // k   left     right    where things stand before the drop
    /*0*/ {Red,     Violets, {{Part::LeftBoard, {210, 896}}, {Part::LeftMark, {210, 429}}}},
    /*1*/ {Yellow,  Red,     {{Part::RightHand, {815, 973}}, {Part::LeftMark, {220, 428}}}},
    /*2*/ {Green,   Yellow,  {{Part::RightBoard, {804, 896}}, {Part::RightMark, {804, 428}},
                              {Part::LeftHand, {208, 973}}, {Part::RightHand, {790, 973}}}},
    /*3*/ {Blue,    Red,     {{Part::RightHand, {815, 973}}, {Part::RightMark, {810, 432}}}},
    /*4*/ {Green,   Blue,    {}},
    /*5*/ {Green,   Red,     {{Part::RightHand, {815, 973}}, {Part::RightMark, {815, 435}}}},
    /*6*/ {Violets, Red,     {{Part::RightHand, {815, 973}}, {Part::RightMark, {810, 433}}}},
    /*7*/ {Yellow,  Violets, {{Part::RightMark, {810, 432}}}},
    /*8*/ {Red,     Red,     {{Part::RightHand, {815, 973}}, {Part::LeftBoard, {210, 896}},
                              {Part::LeftMark, {210, 428}}}},
    /*9*/ {Blue,    Yellow,  {{Part::RightBoard, {804, 896}}, {Part::LeftMark, {212, 429}},
                              {Part::RightMark, {802, 428}}, {Part::RightHand, {790, 973}}}},
};
// clang-format on
const eng::Vec2 kDropIn{0, -468};

// Where the jump leaves things for the next pair of monsters.
const eng::Vec2 kLeftMonsterHome{209, 973};
const eng::Vec2 kLeftBoardHome{220, 896};
const eng::Vec2 kRightMonsterHome{815, 973};
const eng::Vec2 kRightHandHome{805, 973};
const eng::Vec2 kRightBoardHome{814, 896};
// The height 505 is where the drop leaves the monsters (973 - 468), so the jump only carries them
// sideways towards the middle.
const eng::Vec2 kLeftJumpTo{325, 505};
const eng::Vec2 kRightJumpTo{690, 505};
const eng::Vec2 kPuffAt{512, 505};

// ---- turn layouts by turn size (index N - 2)
constexpr float kPlateY = 65.5f;
constexpr float kWordY = 76;
const std::vector<float> kPlateX[] = {{362, 673}, {297, 520, 731}, {297, 443, 589, 731}};
const std::vector<float> kWordX[] = {{360, 670}, {293, 514, 727}, {294, 439, 585, 727}};

// ---- characters on the boards (y 387), by rightCount
constexpr float kBoardWordY = 387;
// The target tables are read before the answer, the answer tables after rightCount has gone up. In
// the first turn a target on the right board stands at kTargetRightX[0] = 812, and its partner
// lands at kAnswerLeftX[1] = 206.
const float kTargetLeftX[] = {210, 218, 215, 215, 217, 215, 215, 217, 204, 216};
const float kTargetRightX[] = {812, 814, 798, 815, 813, 814, 814, 813, 814, 810};
// By the count after the right answer (index 0 unused).
const float kAnswerLeftX[] = {215, 206, 218, 217, 215, 215, 215, 215, 215, 204, 215};
const float kAnswerRightX[] = {814, 813, 816, 810, 814, 813, 814, 814, 813, 814, 808};

// Where a finished word comes together.
const eng::Vec2 kFirstHalfMiddle{440, 261};
const eng::Vec2 kSecondHalfMiddle{588, 261};
const eng::Vec2 kBoardMiddleA{443, 301};
const eng::Vec2 kBoardMiddleB{590, 301};

// The drop zones in front of the two monsters (edges inside).
const eng::Rect kLeftZone{71, 280, 378 - 71, 589 - 280};
// The rectangle takes an origin and a size, hence the differences: this zone spans x 610 to 971
// and y 280 to 589, which includes the board's word height of 387.
const eng::Rect kRightZone{610, 280, 971 - 610, 589 - 280};

constexpr float kVoiceRepeat = 8;
constexpr float kReminderEvery = 10;
// Differs from kSlowStarMode, so showXingXing uses its one second delay.
constexpr int kStarMode = 800;
constexpr int kHintZ = 101;
constexpr int kWarnZ = 888;
constexpr int kPuffZ = 888;

template <class T, size_t N>
T at(const T (&table)[N], int i) {
    // A count past the end reads the last entry and a negative one the first, so the position
    // tables are not read out of bounds.
    return table[std::clamp(i, 0, int(N) - 1)];
}

}  // namespace

eng::Ref<eng::Scene> OVMonsterScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVMonsterScene> OVMonsterScene::create() {
    return eng::create<OVMonsterScene>();
}

OVMonsterScene::~OVMonsterScene() {
    // Set only once init has begun the page view, so a scene whose base init failed does not end a
    // view it never began.
    if (pageBegun_) OVUmeng::endLogPageView("OVMonsterScene");
    wordPool.clear();
    turnWords.clear();
    // The references held here go first, then the children, then the atlases. Purging comes last,
    // because a texture still held by a sprite would count as used.
    for (const Piece& p : kPieces)
        if (p.member) (this->*p.member).reset();
    removeAllChildren();
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVMonsterScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVMonsterScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    rightCount = 0;
    targetTag = -1;
    draggedTag = -1;
    dragOpen = true;
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);

    for (const Piece& p : kPieces) {
        auto sprite =
            p.isFile ? eng::Sprite::create(p.picture) : eng::Sprite::createWithFrame(p.picture);
        // A missing picture leaves an empty stand-in, so the game still plays.
        if (!sprite) sprite = eng::Sprite::createEmpty();
        sprite->setPosition(p.position);
        sprite->setFlipX(p.mirrored);
        sprite->setVisible(!p.hidden);
        add(sprite, p.z);
        // Later steps use these members without a null test, so each one must receive a sprite
        // here, even an empty one.
        if (p.member) this->*p.member = sprite;
    }
    // Has to follow the loop above, which assigns the lion.
    taviSayAction();
    monsterVoices.assign(std::begin(kMonsterVoices), std::end(kMonsterVoices));
    wordSlots.fill(kSlotAway);
    plateSlots.fill(kSlotAway);
    for (int j = 1; j <= kWordCount; ++j) {
        auto w = eng::Sprite::createWithFrame("game5_word_" + std::to_string(j) + ".png");
        if (!w) w = eng::Sprite::createEmpty();
        // Anchored at the bottom centre like the plates, so word and plate positions both refer to
        // the lower edge.
        w->setAnchor({0.5f, 0});
        w->setPosition(kWordAway);
        add(w, kWordZ, kFirstWordTag - 1 + j);
        wordPool.push_back(w);
    }
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));

    auto& audio = eng::Audio::shared();
    audio.playEffect("game3-tavi.mp3");
    audio.playMusic("game5-bgmusic.mp3", true);

    initBoxban();
    monsterComeIn();
    // The monsters have landed after 1.0 second. The plates are called at 4.0 and the words follow
    // at 5.1, by which time the lion has ended its 4.5 seconds of talking.
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 4.0f);
    for (int tag : {kTagPauseButton, kTagStarBoard})
        if (eng::Node* n = childByTag(tag)) n->setVisible(true);
    return true;
}

eng::Sprite* OVMonsterScene::word(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

std::string OVMonsterScene::colourFrame(int colour, int n) const {
    return std::string("game5_") + kColourName[colour] + "_" + std::to_string(n) + ".png";
}

// ---- monsters

void OVMonsterScene::monsterComeIn() {
    // Kept apart from rightCount, which goes up while the old pair is still on stage. Read from
    // rightCount, the first pair's red left monster would jump away with the yellow frames of row
    // 1.
    stageRow_ = std::clamp(rightCount, 0, int(std::size(kTurns)) - 1);
    const TurnLook& look = kTurns[stageRow_];
    for (eng::Sprite* m : {leftMonster.get(), rightMonster.get()}) {
        // The last jump shrank the monsters to scale 0 and hid the hands, and the finished word
        // hid the boards; all of that is undone before the next drop.
        m->setVisible(true);
        m->setScale(1.0f);
    }
    for (eng::Sprite* s : {leftBoard.get(), rightBoard.get(), leftHand.get(), rightHand.get()})
        s->setVisible(true);
    leftMonster->setFrame(colourFrame(look.left, 1));
    rightMonster->setFrame(colourFrame(look.right, 1));
    leftHand->setFrame(std::string("game5_") + kColourName[look.left] + "_shou.png");
    rightHand->setFrame(std::string("game5_") + kColourName[look.right] + "_shou.png");
    // Must come before the drop, because the drop is a relative move: in row 0 the left board is
    // set to (210, 896) and so lands at (210, 428).
    for (const Shift& s : look.shifts) {
        eng::Sprite* part = nullptr;
        switch (s.part) {
            case Part::LeftBoard:
                part = leftBoard.get();
                break;
            case Part::RightBoard:
                part = rightBoard.get();
                break;
            case Part::LeftMark:
                part = leftMark.get();
                break;
            case Part::RightMark:
                part = rightMark.get();
                break;
            case Part::LeftHand:
                part = leftHand.get();
                break;
            case Part::RightHand:
                part = rightHand.get();
                break;
        }
        part->setPosition(s.to);
    }
    leftMonster->run(act::sequence(act::bounceOut(act::moveBy(1.0f, kDropIn)),
                                   act::call([this] { monsterLeftWait(); })));
    rightMonster->run(act::sequence(act::bounceOut(act::moveBy(1.0f, kDropIn)),
                                    act::call([this] { monsterRightWait(); })));
    for (eng::Sprite* s : {leftHand.get(), rightHand.get(), leftBoard.get(), rightBoard.get()})
        s->run(act::bounceOut(act::moveBy(1.0f, kDropIn)));
    scheduleOnce(
        "playDownEffct", [this](float) { playDownEffct(); }, 0.6f);
}

void OVMonsterScene::wait(eng::Sprite* monster, int colour) {
    std::string pattern = std::string("game5_") + kColourName[colour] + "_%d.png";
    // One round lasts 4.8 seconds: 1.0 of rest, two blinks of three frames at 0.3 (1.8 in all),
    // then 2.0 of rest. It repeats until something stops the monster's actions.
    monster->run(act::forever(act::sequence(act::delay(1.0f),
                                            frames(pattern, {1, kBlinkFrame[colour], 1}, 0.3f, 2),
                                            act::delay(2.0f))));
}

void OVMonsterScene::monsterLeftWait() {
    wait(leftMonster.get(), kTurns[stageRow_].left);
}
void OVMonsterScene::monsterRightWait() {
    wait(rightMonster.get(), kTurns[stageRow_].right);
}

void OVMonsterScene::wrongFace(eng::Sprite* monster, int colour, void (OVMonsterScene::*then)()) {
    std::string pattern = std::string("game5_") + kColourName[colour] + "_%d.png";
    // The endless waiting animation would otherwise go on changing frames under the wrong face.
    // The face lasts 1.5 seconds (two frames at 0.25, three times) and then `then` starts the
    // waiting again.
    monster->stopAllActions();
    monster->run(act::sequence(frames(pattern, {2, 3}, 0.25f, 3),
                               act::call([this, then] { (this->*then)(); })));
}

void OVMonsterScene::monsterLWrongBiaoqing() {
    wrongFace(leftMonster.get(), kTurns[stageRow_].left, &Self::monsterLeftWait);
    // Played on the left side alone: both faces start together, and a second call would lay
    // another voice over this one.
    playMonsterEffct();
}

void OVMonsterScene::monsterRWrongBiaoqing() {
    wrongFace(rightMonster.get(), kTurns[stageRow_].right, &Self::monsterRightWait);
}

void OVMonsterScene::jump(eng::Sprite* monster, eng::Sprite* hand, int colour) {
    std::string pattern = std::string("game5_") + kColourName[colour] + "_%d.png";
    monster->stopAllActions();
    hand->setVisible(false);
    monster->run(
        act::sequence(frames(pattern, {4, 5, 6, 5}, 0.15f, 3), frames(pattern, {4, 7}, 0.15f)));
}

void OVMonsterScene::monsterIsJumpLeft() {
    scheduleOnce(
        "jumpSoundLeft", [this](float) { playRightEff(); }, 0.2f);
    // Comes before the move below, because jump stops all of the monster's actions and would
    // cancel a move already started. Frames and move then run side by side.
    jump(leftMonster.get(), leftHand.get(), kTurns[stageRow_].left);
    leftMonster->run(act::sequence(
        act::delay(0.2f), act::moveTo(1.5f, kLeftJumpTo), act::delay(1.5f), act::scaleTo(0.2f, 0),
        act::call([this](eng::Node* n) { resetMonsterLPosition(static_cast<eng::Sprite*>(n)); })));
}

void OVMonsterScene::monsterIsJumpRight() {
    scheduleOnce(
        "jumpSoundRight", [this](float) { playRightEff(); }, 0.2f);
    jump(rightMonster.get(), rightHand.get(), kTurns[stageRow_].right);
    // Both monsters arrive 1.7 seconds into the jump, so a single puff between them, started from
    // this side, serves the pair.
    rightMonster->run(act::sequence(
        act::delay(0.2f), act::moveTo(1.5f, kRightJumpTo),
        act::call([this] { addParticle("game5Monster.plist", kPuffAt, kPuffZ); }), act::delay(1.5f),
        act::scaleTo(0.2f, 0),
        act::call([this](eng::Node* n) { resetMonsterRPosition(static_cast<eng::Sprite*>(n)); })));
}

// Runs when the monster has shrunk to nothing, so the way back to the start is not seen. Hand and
// board go with it, since the next drop moves them by the same relative distance.
void OVMonsterScene::resetMonsterLPosition(eng::Sprite* sprite) {
    sprite->setPosition(kLeftMonsterHome);
    leftHand->setPosition(kLeftMonsterHome);
    leftBoard->setPosition(kLeftBoardHome);
}

void OVMonsterScene::resetMonsterRPosition(eng::Sprite* sprite) {
    sprite->setPosition(kRightMonsterHome);
    rightHand->setPosition(kRightHandHome);
    rightBoard->setPosition(kRightBoardHome);
}

// ---- the turn

void OVMonsterScene::initMubanPoint() {
    plateSlots.fill(kSlotAway);
    // Turn sizes run from 2 to 4, so subtracting 2 gives the row: with four right words turnSize
    // is 3, and row 1 holds three places.
    const auto& xs = kPlateX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) plateSlots[i] = {xs[i], kPlateY};
}

void OVMonsterScene::initWordPoint() {
    wordSlots.fill(kSlotAway);
    const auto& xs = kWordX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) wordSlots[i] = {xs[i], kWordY};
}

void OVMonsterScene::initBoxban() {
    // Four is the largest turn size; smaller turns use the first plates and leave the rest folded.
    for (int i = 0; i < 4; ++i) {
        auto plate = eng::Sprite::createWithFrame("game5_ziban.png");
        if (!plate) plate = eng::Sprite::createEmpty();
        plate->setAnchor({0.5f, 0});
        plate->setPosition(kPlateAway);
        // Folded flat to start with. With the anchor on the lower edge, scaling back to 1 makes
        // the plate grow upwards from where it stands.
        plate->setScaleY(0);
        add(plate, kPlateZ, kFirstPlateTag + i);
    }
}

void OVMonsterScene::initWord() {
    // The dealing takes words out of the pool, so it is refilled from the children before each
    // turn. A word used earlier can therefore come up again.
    wordPool.clear();
    for (int tag = kFirstWordTag; tag < kFirstWordTag + kWordCount; ++tag)
        if (eng::Sprite* w = word(tag)) wordPool.emplace_back(w);
}

void OVMonsterScene::setFrameShow() {
    // The last right answer still schedules this call, and the test keeps new plates from rising
    // during the reward.
    if (rightCount >= kWordsToWin) return;
    initMubanPoint();
    int n = turnSize(rightCount);
    for (int i = 0; i < n; ++i) {
        eng::Node* plate = childByTag(kFirstPlateTag + i);
        if (!plate) continue;
        plate->setPosition(plateSlots[size_t(i)]);
        plate->run(act::sequence(act::delay(1.0f), act::scaleTo(0.3f, 1.0f)));
    }
    void (Self::*lay)() = n == 2   ? &Self::showTwoWord
                          : n == 3 ? &Self::showThreeWord
                                   : &Self::showFourWord;
    // The plates wait 1.0 second and grow for 0.3, so the words appear at 1.1 while the plates are
    // still rising.
    scheduleOnce(
        "showWord", [this, lay](float) { (this->*lay)(); }, 1.1f);
}

void OVMonsterScene::showTwoWord() {
    showWords();
}
void OVMonsterScene::showThreeWord() {
    showWords();
}
void OVMonsterScene::showFourWord() {
    showWords();
}

void OVMonsterScene::showWords() {
    dragOpen = true;
    initWordPoint();
    initWord();
    turnWords.clear();
    // Needs the refilled pool and the empty turnWords. It puts the right half in first, so without
    // the shuffle that follows the answer would always lie on the first plate.
    publiWord();
    shuffle(turnWords);
    for (size_t i = 0; i < turnWords.size() && i < wordSlots.size(); ++i) {
        eng::Sprite* c = turnWords[i].get();
        c->stopAllActions();
        c->setScale(1.0f);
        c->setPosition(wordSlots[i]);
        c->setVisible(true);
    }
    // Has to wait until the words are in their slots, because it records where the partner lies.
    findWaningPosition();
}

void OVMonsterScene::publiWord() {
    auto& random = eng::Random::shared();
    if (wordPool.empty()) return;
    size_t pick = random.next() % wordPool.size();
    eng::Ref<eng::Sprite> target = wordPool[pick];
    // Taken out of the pool so that the half on the board cannot be dealt as a candidate as well.
    wordPool.erase(wordPool.begin() + long(pick));
    targetTag = target->tag();
    target->stopAllActions();
    target->setScale(1.0f);
    target->setVisible(true);
    // An odd tag is a right half and goes on the right board, which leaves the left one to be
    // filled; an even tag is the reverse.
    if (targetTag % 2 == 1)
        setRightWordPosition(target.get());
    else
        setLeftWordPosition(target.get());

    int partner = partnerOf(targetTag);
    auto it = std::find_if(wordPool.begin(), wordPool.end(),
                           [partner](const auto& w) { return w->tag() == partner; });
    if (it != wordPool.end()) {
        turnWords.push_back(*it);
        wordPool.erase(it);
    }
    // The question mark stands where the missing half belongs.
    (targetTag % 2 == 1 ? leftMark : rightMark)->setVisible(true);

    // The voice is heard at once and then every 8 seconds, the reminder first after 10. Both run
    // until judge unschedules them.
    playEffc();
    schedule(
        "playEffc", [this](float) { playEffc(); }, kVoiceRepeat);
    schedule(
        "giveWarning", [this](float) { giveWarning(); }, kReminderEvery);

    // Counts from 1 because the partner already takes one place: a turn of three gets the partner
    // and two other words. Each draw leaves the pool, so no word is dealt twice.
    for (int i = 1; i < turnSize(rightCount) && !wordPool.empty(); ++i) {
        size_t d = random.next() % wordPool.size();
        turnWords.push_back(wordPool[d]);
        wordPool.erase(wordPool.begin() + long(d));
    }
}

void OVMonsterScene::findWaningPosition() {
    // Remembered rather than read at reminder time, so the glitter marks the plate even while the
    // word is being dragged.
    if (eng::Sprite* p = word(partnerOf(targetTag))) warnPosition = p->position();
}

void OVMonsterScene::setLeftWordPosition(eng::Sprite* sprite) {
    sprite->setPosition(at(kTargetLeftX, rightCount), kBoardWordY);
}
void OVMonsterScene::setRightWordPosition(eng::Sprite* sprite) {
    sprite->setPosition(at(kTargetRightX, rightCount), kBoardWordY);
}
void OVMonsterScene::rightLeftWordPosi(eng::Sprite* sprite) {
    sprite->setPosition(at(kAnswerLeftX, rightCount), kBoardWordY);
}
void OVMonsterScene::rightRightWordPosi(eng::Sprite* sprite) {
    sprite->setPosition(at(kAnswerRightX, rightCount), kBoardWordY);
}

void OVMonsterScene::playliziAction(eng::Sprite* sprite, eng::Vec2 where, int z) {
    if (!sprite) return;
    // One flash takes 0.7 seconds and runs twice, so glitter and pulse are over after 1.4.
    auto flash =
        act::sequence(act::call([this, where, z] { addParticle("game2Fish.plist", where, z); }),
                      act::scaleTo(0.35f, 1.2f), act::scaleTo(0.35f, 1.0f));
    sprite->run(act::repeat(flash, 2));
}

void OVMonsterScene::giveWarning() {
    playWarningLizi();
}

void OVMonsterScene::playWarningLizi() {
    playliziAction(word(partnerOf(targetTag)), warnPosition, kWarnZ);
}

void OVMonsterScene::playWrongLizi() {
    playliziAction(word(partnerOf(targetTag)), hintPosition, kHintZ);
}

void OVMonsterScene::mubanSetBelow() {
    // After a right answer rightCount is already one higher than when the plates rose. After the
    // third, this folds three plates although two were up; the extra one is already flat. The
    // folding ends 2.1 seconds after the drop, 1.0 of it spent in judge's timer.
    int m = rightCount <= 2 ? 2 : rightCount <= 5 ? 3 : 4;
    for (int i = 0; i < m; ++i)
        if (eng::Node* plate = childByTag(kFirstPlateTag + i))
            plate->run(act::sequence(act::delay(1.0f), act::scaleTo(0.1f, 1.0f, 0.0f)));
}

void OVMonsterScene::openMoveTouch() {
    dragOpen = true;
}

// ---- touches

bool OVMonsterScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    // The first word hit closes dragOpen, and the rest of the loop then skips itself. Of two
    // overlapping words the earlier one in turnWords is taken, and a second finger cannot lift
    // another.
    for (auto& c : turnWords) {
        if (!dragOpen || !c->boundingBox().contains(p)) continue;
        dragOpen = false;
        eng::Audio::shared().playEffect("game5-dianji.mp3");
        // Saved before the lift, as the place the word returns to after a miss or a wrong answer.
        dragStart = c->position();
        c->stopAllActions();  // a reminder's pulse would fight the lift
        c->setScale(1.3f);
        draggedTag = c->tag();
        dragTouch_ = touch.id;
    }
    return true;
}

void OVMonsterScene::onTouchMoved(const eng::Touch& touch) {
    if (draggedTag == -1 || touch.id != dragTouch_) return;
    eng::Vec2 p = toNode(touch.location);
    // Held 10 points above the finger. The drop is still judged by the finger's own position, not
    // the word's.
    if (eng::Sprite* w = word(draggedTag)) w->setPosition(p.x, p.y + 10);
}

void OVMonsterScene::onTouchEnded(const eng::Touch& touch) {
    // Only the finger that holds the character drops it; a second finger lifting does not.
    if (draggedTag == -1 || touch.id != dragTouch_) return;
    eng::Vec2 p = toNode(touch.location);
    // The target's own tag decides which side lacks a half, so of the two zones just one can
    // count. With an odd target, a drop at (200, 400) is judged, while one over the right monster
    // sends the word back.
    bool targetOdd = targetTag >= 0 && targetTag % 2 == 1;
    bool targetEven = targetTag >= 0 && targetTag % 2 == 0;
    bool dropLeft = kLeftZone.contains(p) && targetOdd;
    bool dropRight = kRightZone.contains(p) && targetEven;
    if (dropLeft || dropRight) {
        judge(dropLeft);
        return;
    }
    // Not on the monster with the question mark: back to the plate, no judgement.
    if (eng::Sprite* w = word(draggedTag)) {
        // dragOpen stays false until the word is back. A grab during the slide would save a point
        // on the way as dragStart.
        w->run(act::sequence(act::sineIn(act::moveTo(0.3f, dragStart)),
                             act::call([this] { openMoveTouch(); })));
        w->setScale(1.0f);
    }
    draggedTag = -1;
}

void OVMonsterScene::judge(bool dropLeft) {
    unschedule("playEffc");
    unschedule("giveWarning");
    // Ends the endless waiting animation now; the jump starts 0.5 seconds later and the wrong
    // faces 1.0 second later.
    leftMonster->stopAllActions();
    rightMonster->stopAllActions();
    eng::Sprite* dragged = word(draggedTag);
    if (dragged) {
        if (draggedTag == partnerOf(targetTag))
            answerRight(dropLeft, dragged);
        else
            answerWrong(dropLeft, dragged);
    }
    scheduleOnce(
        "mubanSetBelow", [this](float) { mubanSetBelow(); }, 1.0f);
    // Emptied after the answer methods, which still walk it to hide the words. From here until
    // showWords deals again there is nothing to pick up, even with dragOpen true.
    turnWords.clear();
    draggedTag = -1;
}

void OVMonsterScene::answerRight(bool dropLeft, eng::Sprite* dragged) {
    // Raised first because the lines below read the new count: the answer's place on the board,
    // the star's number and the choice of the lion's voice.
    ++rightCount;
    (dropLeft ? leftMark : rightMark)->setVisible(false);
    taviYesAction();
    playRightEffct();
    scheduleOnce(
        "playRightEffct", [this](float) { playRightEffct(); }, 2.0f);

    dragged->setScale(1.0f);
    if (dropLeft)
        rightLeftWordPosi(dragged);
    else
        rightRightWordPosi(dragged);
    auto together = [](eng::Node* n, eng::Vec2 to) {
        n->run(act::sequence(act::delay(0.5f), act::sineIn(act::moveTo(0.2f, to)), act::delay(1.5f),
                             act::hide()));
    };
    // Even tags go to x 440 and odd ones to 588, so the halves read in order whichever of them was
    // dragged.
    for (eng::Sprite* half : {word(targetTag), dragged})
        if (half) together(half, half->tag() % 2 == 0 ? kFirstHalfMiddle : kSecondHalfMiddle);
    together(leftBoard.get(), dropLeft ? kBoardMiddleA : kBoardMiddleB);
    together(rightBoard.get(), dropLeft ? kBoardMiddleB : kBoardMiddleA);

    // The jump starts at 0.5 and lasts 3.4 seconds, so the monsters are back at their start by
    // 3.9, before monsterComeIn at 4.5. That drop ends at 5.5, and the plates are called at 5.8.
    scheduleOnce(
        "jump",
        [this](float) {
            monsterIsJumpLeft();
            monsterIsJumpRight();
        },
        0.5f);
    for (auto& c : turnWords)
        if (c.get() != dragged) c->run(act::sequence(act::delay(1.0f), act::hide()));

    showXingXing(rightCount, kStarMode);
    scheduleOnce(
        "monsterComeIn", [this](float) { monsterComeIn(); }, 4.5f);
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 5.8f);
    if (rightCount >= kWordsToWin) {
        setTouchEnabled(false);
        // Without this a new pair would drop in behind the reward. The reward itself comes at 4.0,
        // just after the jump has ended at 3.9.
        unschedule("monsterComeIn");
        CollectionTime(kBrush, 4.0f);
    }
}

void OVMonsterScene::answerWrong(bool dropLeft, eng::Sprite* dragged) {
    taviNoAction();
    eng::Audio::shared().playEffect("game5-wrong.mp3");
    (dropLeft ? leftMark : rightMark)->setVisible(false);

    dragged->setScale(1.0f);
    dragged->run(act::sequence(act::sineIn(act::moveTo(0.3f, dragStart)),
                               act::call([this] { openMoveTouch(); })));
    if (eng::Sprite* onBoard = word(targetTag))
        onBoard->run(act::sequence(act::delay(1.0f), act::hide()));
    // The partner is not the word that was dragged, so it still lies on its plate and the hint
    // points there.
    if (eng::Sprite* partner = word(partnerOf(targetTag))) {
        hintPosition = partner->position();
        playWrongLizi();
    }
    scheduleOnce(
        "wrongFace",
        [this](float) {
            monsterLWrongBiaoqing();
            monsterRWrongBiaoqing();
        },
        1.0f);
    // The hint lasts 1.4 seconds, so the words are hidden just after it has finished.
    for (auto& c : turnWords) c->run(act::sequence(act::delay(1.5f), act::hide()));
    // Timed to the moment the plates have folded. rightCount is unchanged, so size and monsters
    // stay the same while the words are drawn anew.
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 2.1f);
}

// ---- sounds

void OVMonsterScene::playEffc() {
    // Before the first deal targetTag is -1, which has no voice.
    if (targetTag < kFirstWordTag) return;
    // Both halves of a word share one voice: an odd tag is first lowered to its even partner, and
    // halving the distance from the first tag gives the index.
    size_t w = size_t((targetTag - targetTag % 2 - kFirstWordTag) / 2);
    if (w < wordVoices.size()) eng::Audio::shared().playEffect(wordVoices[w]);
}

void OVMonsterScene::playMonsterEffct() {
    if (monsterVoices.empty()) return;
    eng::Audio::shared().playEffect(
        monsterVoices[eng::Random::shared().next() % monsterVoices.size()]);
}

void OVMonsterScene::playRightEffct() {
    eng::Audio::shared().playEffect("game5-right.mp3");
}
void OVMonsterScene::playRightEff() {
    eng::Audio::shared().playEffect("game5-jump.mp3");
}
void OVMonsterScene::playDownEffct() {
    eng::Audio::shared().playEffect("game5-xialuo.mp3");
}

// ---- the lion

void OVMonsterScene::taviSayAction() {
    // Talks in a loop of five frames at 0.25 seconds until the 4.5 second timer switches to
    // waiting.
    lion->stopAllActions();
    lion->run(act::forever(frames("G3lion%04d.png", {10, 11, 12, 13, 14}, 0.25f)));
    scheduleOnce(
        "taviChangeAction", [this](float) { taviChangeAction(); }, 4.5f);
}

void OVMonsterScene::taviWaitAction() {
    // Does not stop what is running; callers go through taviChangeAction, which clears the lion
    // first, or two endless loops would fight over its picture.
    lion->run(
        act::forever(act::sequence(frames("G3lion%04d.png", {3, 4, 3}, 0.4f), act::delay(1.5f))));
}

void OVMonsterScene::taviChangeAction() {
    lion->stopAllActions();
    taviWaitAction();
}

void OVMonsterScene::taviYesAction() {
    lion->stopAllActions();
    // Relies on answerRight having raised rightCount already: the tenth right word gives 10 and so
    // the end voice, the ninth still an ordinary one.
    playTavisEffc(rightCount > 9 ? kVoiceEnd : kVoiceRight, 0.5f);
    lion->run(act::sequence(frames("G3lion%04d.png", {8, 9}, 0.25f, 2),
                            act::call([this] { taviChangeAction(); })));
}

void OVMonsterScene::taviNoAction() {
    lion->stopAllActions();
    playTavisEffc(kVoiceWrong, 0.5f);
    lion->run(act::sequence(frames("G3lion%04d.png", {5, 6, 7}, 0.25f),
                            act::call([this] { taviChangeAction(); })));
}
