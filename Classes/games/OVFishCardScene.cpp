/*
 * Supplies the card table with its sea pictures and moves: which kind a deal wears, how a card
 * turns over and back, how a found pair gathers, and what the lion does. The base table runs the
 * deals and the judging and calls these overrides; kSetup gives it levels and timing. selectColor
 * advances dealCount once a deal, and currentKind() reads it whenever a rest loop or a face
 * picture is chosen. onPairMatched has to run before sendPairAway, since it sets the gatherPoint
 * the pair moves to.
 */
#include "games/OVFishCardScene.h"

#include <algorithm>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/audio/Audio.h"
#include "engine/base/Format.h"
#include "engine/base/Random.h"

namespace {

using Self = OVFishCardScene;
namespace act = eng::act;

const char* const kAtlases[] = {"game1LadyBugImage.plist", "game7FishCardScene.plist",
                                "jdzw_bigFishEat.plist"};

const char* const kWordVoices[] = {"game7-ke.mp3", "game7-bang.mp3", "game7-niao.mp3",
                                   "game7-yu.mp3", "game7-zui.mp3"};

const eng::Vec2 kSlotUnset{100, 100};
constexpr int kAnimalZ = 13;
constexpr int kFaceZ = 14;

// ---- levels: the animal slots, the word slots a little below them, the brush,
// and how long the level buttons wait after a press
// clang-format off
const Self::Level kLevels[] = {
    {Self::kLevelLow,
     {{320, 546}, {681, 546}, {320, 354}, {681, 354}},
     {{316, 504}, {676, 504}, {316, 312}, {676, 312}}, 3, 0.47f},
    {Self::kLevelMiddle,
     {{260, 546}, {492, 546}, {726, 546}, {260, 354}, {492, 354}, {726, 354}},
     {{254, 504}, {485, 504}, {720, 504}, {254, 312}, {485, 312}, {720, 312}}, 19, 0.7f},
    {Self::kLevelHigh,
     {{181, 560}, {400, 560}, {623, 560}, {843, 560}, {181, 370}, {400, 370}, {623, 370}, {843, 370}},
     {{177, 518}, {395, 518}, {619, 518}, {840, 518}, {177, 328}, {395, 328}, {619, 328}, {840, 328}},
     2, 1.0f},
};
// clang-format on

// ---- animal kinds, by dealCount mod 5
enum class Rest { Frames, Rocking, RandomPace };
// An empty frames list means that pattern is a finished picture name and not a format; perFrame is
// then unused.
struct Kind {
    const char* pattern;  // rest frames, or the one picture of a rocking animal
    std::vector<int> frames;
    float perFrame;
    Rest rest;
    const char* face;
};
// clang-format off
const Kind kKindTable[] = {
    {"game7_bang%d.png",    {1, 2, 3}, 0.25f, Rest::Frames,     "game7_bang.png"},
    {"game7_pangxie%d.png", {1, 2},    0.4f,  Rest::Frames,     "game7_pangxie.png"},
    {"game7_haixing2.png",  {},        0,     Rest::Rocking,    "game7_haixing1.png"},
    {"game7_yu%d.png",      {1, 2},    0.25f, Rest::Frames,     "game7_yu.png"},
    {"game7_zhangyu%d.png", {1, 2},    0.4f,  Rest::RandomPace, "game7_zhangyu.png"},
};
// clang-format on

std::string firstFrameOf(const Kind& kind) {
    if (kind.frames.empty()) return kind.pattern;
    return eng::format(kind.pattern, kind.frames.front());
}

// ---- timing
constexpr float kGrowTime = 0.15f;
constexpr float kTurnTime = 0.2f;
constexpr float kGatherTime = 0.3f;
constexpr float kGathered = 1.0f;
constexpr float kSquashTime = 0.4f;
const eng::Vec2 kWordBelowGather{0, 40};

// The base class keeps a reference to this, and its spans point at kLevels and kAtlases, so all
// three must live as long as the scene.
const Self::Setup kSetup{
    "OVFishCardScene",
    kLevels,
    kAtlases,
    Self::kUndealtTag,
    // turnBack, leaving, flight, boardScale, pulseScale, laterRightVoice, nextDeal, rewardDelay
    {kTurnTime, kGathered, 0.4f, 1.0f, 1.2f, 0.3f, 3.1f, 3.1f}};

eng::Ref<eng::Action> framesOf(const char* pattern, const std::vector<int>& numbers, float perFrame,
                               int loops = 1) {
    return act::animate(
        eng::Animation::fromNames(eng::frameNames(pattern, numbers), perFrame, loops));
}

}  // namespace

eng::Ref<eng::Scene> OVFishCardScene::scene() {
    return eng::Scene::holding(create(), kLayerTag);
}

eng::Ref<OVFishCardScene> OVFishCardScene::create() {
    return eng::create<OVFishCardScene>();
}

OVFishCardScene::OVFishCardScene() : OVCardTable(kSetup) {}

// The double modulo wraps negative kinds too: -1 gives (-1 + 5) % 5 = 4, the last row.
std::string OVFishCardScene::facePictureOf(int kind) {
    return kKindTable[((kind % kKinds) + kKinds) % kKinds].face;
}

bool OVFishCardScene::init() {
    if (!initTable()) return false;
    dealCount = 0;

    auto sea = frameSprite("game7_bj.png");
    sea->setPosition(512, 384);
    add(sea, 10);
    addLevelPanel();
    // The lion must exist before openTable, because the first low deal calls exchangeAction on it.
    mascot = frameSprite("game2_waitlion1.png");
    mascot->setPosition(900, 92);
    mascot->setScale(0.55f);
    add(mascot, 15);
    waitAction();

    animalSlots.fill(kSlotUnset);
    addCards("game7_bang1.png", kAnimalZ, "game7_bang.png", kFaceZ);
    addBoards("game7ziban.png");
    addWords("game7_word%03d.png", kWordCount, true);
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    addLevelMark(20);
    openTable("game7-bgmusic.mp3");
    return true;
}

// ---- deals

void OVFishCardScene::selectLevelChu() {
    startDeal(kLevelLow);
}
void OVFishCardScene::selectLevelzhong() {
    startDeal(kLevelMiddle);
}
void OVFishCardScene::selectLevelgao() {
    startDeal(kLevelHigh);
}

void OVFishCardScene::onDealStart(int level) {
    if (level == kLevelLow) exchangeAction();
}

// Dresses the animals for the deal about to be laid out. The row is read before the increment and
// rest() reads currentKind() after it, and both must name the same kind: with dealCount 6 the row
// is 1, then dealCount is 7 and currentKind() is (7 + 4) % 5 = 1.
void OVFishCardScene::selectColor() {
    const Kind& kind = kKindTable[dealCount % kKinds];
    ++dealCount;  // currentKind() is now this deal's
    for (auto& animal : closedCards) {
        animal->setFrame(firstFrameOf(kind));
        // At scale 0 the animal stays unseen until dealMotion has put it on its slot and grows it.
        animal->setScale(0);
        rest(animal.get(), true);
    }
    initAnimalPoint();
}

void OVFishCardScene::initAnimalPoint() {
    animalSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->cards.begin(), l->cards.end(), animalSlots.begin());
}

eng::Ref<eng::Action> OVFishCardScene::dealMotion(float delay, eng::Vec2 to) {
    return act::sequence(act::delay(delay), act::place(to), act::scaleTo(kGrowTime, 1));
}

void OVFishCardScene::rest(eng::Sprite* animal, bool randomPace) {
    const Kind& kind = kKindTable[currentKind()];
    auto& random = eng::Random::shared();
    switch (kind.rest) {
        case Rest::Frames:
            animal->run(act::forever(framesOf(kind.pattern, kind.frames, kind.perFrame)));
            break;
        case Rest::RandomPace: {
            // Gives 0.4 to 0.8 s a frame, so the animals of one deal tend to move out of step.
            float pace = randomPace ? float(random.next() % 5 + 4) * 0.1f : kind.perFrame;
            animal->run(act::forever(framesOf(kind.pattern, kind.frames, pace)));
            break;
        }
        case Rest::Rocking: {
            // Each of the three turns takes 1.4 to 2.4 s; -5, +10 and -5 add up to 0, so the loop
            // does not drift.
            float t = float(random.next() % 11 + 14) * 0.1f;
            animal->run(act::forever(
                act::sequence(act::rotateBy(t, -5), act::rotateBy(t, 10), act::rotateBy(t, -5))));
            break;
        }
    }
}

// ---- cards

void OVFishCardScene::piaoExchange(eng::Sprite* animal) {
    // The rest loop has to end here, since a wrong pair starts a new one in afterWrongAnimalAction
    // and the two would run together.
    animal->stopAllActions();
    const std::string face = facePictureOf(currentKind());
    for (auto& f : cardFaces) f->setFrame(face);
    // The card closes sideways in 0.2 s and its face and word open after that, which reads as one
    // turning card. Animal 723 has face 823 and word 23.
    animal->run(act::scaleTo(kTurnTime, 0, 1));
    if (eng::Sprite* f = sprite(animal->tag() + 100))
        f->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
    if (eng::Sprite* w = sprite(animal->tag() - kAnimalTag))
        w->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
}

// The pair gathers on the newest pair's B-copy animal.
void OVFishCardScene::onPairMatched() {
    // The newest pair stands last in matchedCards, so its B copy overwrites a gatherPoint taken
    // from an older pair.
    for (auto& animal : matchedCards)
        if (animal->tag() - kAnimalTag >= kFirstWordB) gatherPoint = animal->position();
}

void OVFishCardScene::piaoFlyTo(eng::Sprite* word) {
    if (eng::Sprite* animal = sprite(word->tag() + kAnimalTag))
        animal->run(act::scaleTo(kSquashTime, 0, 1));
    if (eng::Sprite* face = sprite(word->tag() + kFaceTag))
        face->run(act::sequence(act::moveTo(kGatherTime, gatherPoint), act::delay(kGathered),
                                act::hide()));
    word->run(act::moveTo(kGatherTime, gatherPoint - kWordBelowGather));
}

// Undoes piaoExchange in reverse order: face and word close in 0.2 s, the animal opens in the next
// 0.2 s, and after another 0.2 s its rest loop starts again, 0.6 s in all.
void OVFishCardScene::piaoWrongAction(eng::Sprite* animal) {
    for (int tag : {animal->tag() + 100, animal->tag() - kAnimalTag})
        if (eng::Sprite* s = sprite(tag)) s->run(act::scaleTo(kTurnTime, 0, 1));
    animal->run(act::sequence(
        act::delay(kTurnTime), act::scaleTo(kTurnTime, 1), act::delay(kTurnTime),
        act::call([this](eng::Node* n) { afterWrongAnimalAction(static_cast<eng::Sprite*>(n)); })));
}

void OVFishCardScene::afterWrongAnimalAction(eng::Sprite* animal) {
    // Without a random pace the octopus comes back at the table's 0.4 s a frame; a starfish still
    // draws a random swing.
    rest(animal, false);
}

// ---- the lion

void OVFishCardScene::answerRight() {
    mascot->stopAllActions();
    eng::Audio::shared().playEffect("game2-right.mp3");
    mascot->run(framesOf("game2_yeslion%d.png", {1, 2, 3}, 0.2f, 3));
    // 3 frames of 0.2 s, played 3 times, last 1.8 s, which is when the idle comes back.
    scheduleMascotIdle(1.8f);
}

void OVFishCardScene::answerWrong() {
    mascot->stopAllActions();
    scheduleOnce(
        "seaWrongEffc", [this](float) { playWrongEffc(); }, 0.3f);
    playTavisEffc(kVoiceWrong, 0.5f);
    mascot->run(act::sequence(framesOf("game2_nolion%d.png", {1, 2, 3, 4, 5}, 0.15f),
                              act::call([this] { exchangeAction(); })));
}

void OVFishCardScene::waitAction() {
    mascot->run(act::forever(framesOf("game2_waitlion%d.png", {1, 2}, 0.25f)));
}

void OVFishCardScene::exchangeAction() {
    // waitAction adds a loop without stopping anything, so the running action has to end first or
    // both would set the lion's picture.
    mascot->stopAllActions();
    waitAction();
}

void OVFishCardScene::playWrongEffc() {
    eng::Audio::shared().playEffect("game2-wrong.mp3");
}
