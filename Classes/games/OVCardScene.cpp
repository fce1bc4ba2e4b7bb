/*
 * Puts a card memory game on top of OVCardTable: it supplies pictures, voices, slot layout and
 * timings, while the table runs deals, touches and judging. The table calls back through virtual
 * hooks for the jump of a dealt card, its turn, its way back, the farewell of a pair and the
 * mascot's reactions. Sprites find each other by tag arithmetic, so the back, face and word of one
 * card must keep fixed tag distances. canJudge closes when a pair is judged and reopens in
 * openAllTouch, which the table's action sequences call.
 */
#include "games/OVCardScene.h"

#include "engine/action/Actions.h"
#include "engine/audio/Audio.h"

namespace {

using Self = OVCardScene;
namespace act = eng::act;

const char* const kAtlases[] = {"game8FPImages.plist", "game1LadyBugImage.plist"};

// OVCardTable::turn picks a voice by the character index from characterOf, so this order must
// agree with the numbered word pictures.
const char* const kWordVoices[] = {"game8-guo.mp3", "game8-hou.mp3", "game8-ku.mp3",
                                   "game8-san.mp3", "game8-si.mp3",  "game8-shi.mp3",
                                   "game8-tou.mp3", "game8-xiao.mp3"};

// ---- levels: the card slots (the words lie on the cards), the brush, and how
// long the level buttons wait, until the last card has landed
// clang-format off
const Self::Level kLevels[] = {
    {Self::kLevelLow,
     {{170, 450}, {396, 450}, {622, 450}, {848, 450}}, {}, 17, 0.49f},
    {Self::kLevelMiddle,
     {{278, 556}, {504, 556}, {730, 556}, {278, 264}, {504, 264}, {730, 264}}, {}, 1, 0.73f},
    {Self::kLevelHigh,
     {{158, 556}, {345, 556}, {531, 556}, {718, 556}, {158, 264}, {345, 264}, {531, 264}, {718, 264}},
     {}, 16, 0.97f},
};
// clang-format on

// ---- timing
constexpr float kJumpTime = 0.12f;
constexpr float kJumpHeight = 60;
constexpr float kTurnTime = 0.25f;
constexpr float kOpenWordScale = 0.8f;

// With leaving at 0, pairFound leaves that pause out, so the face spins off while the word is
// already flying.
const Self::Setup kSetup{
    "OVCardScene",
    kLevels,
    kAtlases,
    Self::kBackTag,
    // turnBack, leaving, flight, boardScale, pulseScale, laterRightVoice, nextDeal, rewardDelay
    {kTurnTime, 0, 0.6f, 0.6f, 0.8f, 0.5f, 3.0f, 3.0f}};

constexpr int kBackZ = 20;
constexpr int kFaceZ = 23;

// ---- the lion
constexpr float kSlowFrame = 0.3f;
constexpr float kSayTime = 3.3f;
constexpr float kWrongIdleAfter = 2.9f;

const char* const kLion = "lion%04d.png";

}  // namespace

eng::Ref<eng::Scene> OVCardScene::scene() {
    return eng::Scene::holding(create(), kLayerTag);
}

eng::Ref<OVCardScene> OVCardScene::create() {
    return eng::create<OVCardScene>();
}

OVCardScene::OVCardScene() : OVCardTable(kSetup) {}

// initTable loads the atlases, so it has to come before the first frameSprite, and mascot must
// exist before sayAction runs frames on it.
bool OVCardScene::init() {
    if (!initTable()) return false;
    auto table = frameSprite("game8bg.png");
    table->setPosition(512, 384);
    add(table, 4);
    addLevelPanel();
    addLevelMark(15);
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    initPaiSprite();
    addWords("game8word%04d.png", kWordCount, false);
    addBoards("game8ziban.png");

    mascot = frameSprite("lion0026.png");
    mascot->setPosition(910, 161);
    mascot->setFlipX(true);
    add(mascot, 15, kMascotTag);
    sayAction();
    openTable("game8-bgmusic.mp3");
    return true;
}

// ---- deals

void OVCardScene::lowLevel() {
    startDeal(kLevelLow);
}
void OVCardScene::middleLevel() {
    startDeal(kLevelMiddle);
}
void OVCardScene::highLevel() {
    startDeal(kLevelHigh);
}

void OVCardScene::initPaiSprite() {
    addCards("game8zheng.png", kBackZ, "game8fan.png", kFaceZ);
}

// The level rows' button waits follow from this: with cards 0.12 s apart after a first 0.01 s, the
// fourth starts at 0.37 s and lands at 0.49 s.
eng::Ref<eng::Action> OVCardScene::dealMotion(float delay, eng::Vec2 to) {
    return act::sequence(act::delay(delay), act::jumpTo(kJumpTime, to, kJumpHeight, 1));
}

// ---- cards

void OVCardScene::piaoExchange(eng::Sprite* card) {
    // The back narrows to nothing before face and word widen, 0.5 s in all. For a word tagged 12,
    // the back is 712 and the face is looked up as 812.
    card->run(act::scaleTo(kTurnTime, 0, 1));
    if (eng::Sprite* face = sprite(card->tag() + 100))
        face->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1, 1)));
    if (eng::Sprite* word = sprite(card->tag() - kBackTag))
        word->run(act::sequence(act::delay(kTurnTime),
                                act::scaleTo(kTurnTime, kOpenWordScale, kOpenWordScale)));
}

void OVCardScene::judge() {
    if (!canJudge) return;
    canJudge = false;
    OVCardTable::judge();
}

void OVCardScene::sendPairAway(eng::Sprite* word, bool firstOfPair) {
    if (firstOfPair)
        selectRight(word);
    else
        selectRight1(word);
}

// Three half turns of 0.3 s last as long as the 0.9 s shrink. The back needs no farewell, since
// piaoExchange left it at zero width.
void OVCardScene::spinAway(eng::Sprite* word) {
    eng::Sprite* face = sprite(word->tag() + kFaceTag);
    if (!face) return;
    face->run(act::spawn(act::repeat(act::rotateBy(0.3f, -180), 3), act::scaleTo(0.9f, 0)));
}

void OVCardScene::selectRight(eng::Sprite* word) {
    spinAway(word);
}
void OVCardScene::selectRight1(eng::Sprite* word) {
    spinAway(word);
}

// Runs inside the card's own sequence from OVCardTable::judge, so it must not stop the card's
// actions, or the openAllTouch at the end of that sequence would be lost.
void OVCardScene::selectWrong(eng::Sprite* card) {
    for (int tag : {card->tag() + 100, card->tag() - kBackTag})
        if (eng::Sprite* s = sprite(tag)) s->run(act::scaleTo(kTurnTime, 0, 1));
    card->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
}

void OVCardScene::openAllTouch() {
    OVCardTable::openAllTouch();
    canJudge = true;
}

// ---- the lion

void OVCardScene::answerRight() {
    // Drops a waiting idle timer that would cut the cheer short; the cheer goes back to idling by
    // its own last step.
    unscheduleAll();
    eng::Audio::shared().playEffect("game8-right.mp3");
    mascot->stopAllActions();
    mascot->run(act::sequence(frames(kLion, {26, 27, 28, 29}, 0.1f, 2),
                              act::call([this] { waitAction(); })));
}

void OVCardScene::answerWrong() {
    scheduleOnce(
        "cardWrongEffc", [this](float) { playWrongEffc(); }, 0.5f);
    mascot->stopAllActions();
    mascot->run(act::sequence(frames(kLion, {18, 19, 20, 21, 6, 7, 8, 9, 10}, kSlowFrame),
                              act::delay(0.5f)));
    // Nine frames of 0.3 s take 2.7 s, so the idle at 2.9 s cuts into the closing pause.
    scheduleMascotIdle(kWrongIdleAfter);
}

void OVCardScene::playWrongEffc() {
    eng::Audio::shared().playEffect("game8-wrong.mp3");
    playTavisEffc(kVoiceWrong, 0.5f);
}

void OVCardScene::sayAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(frames(kLion, {22, 23, 24, 25}, kSlowFrame)));
    scheduleMascotIdle(kSayTime);
}

void OVCardScene::waitAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(frames(kLion, {26, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16}, kSlowFrame)));
}
