#include "games/OVFishCardScene.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVFishCardScene;
namespace act = eng::act;

const char* const kAtlases[] = {"game1LadyBugImage.plist", "game7FishCardScene.plist",
                                "jdzw_bigFishEat.plist"};

const char* const kWordVoices[] = {"game7-ke.mp3", "game7-bang.mp3", "game7-niao.mp3",
                                   "game7-yu.mp3", "game7-zui.mp3"};

const eng::Vec2 kCardAway{-300, -300};
const eng::Vec2 kBoardAway{-200, -200};
const eng::Vec2 kSlotUnset{100, 100};
const eng::Vec2 kLevelPanel{950, 694};
constexpr int kAnimalZ = 13;
constexpr int kFaceZ = 14;
constexpr int kWordZ = 25;
constexpr int kBoardZ = 20;

// ---- levels
struct Level {
    int code;
    std::vector<eng::Vec2> animals;  // slot 0 first
    std::vector<eng::Vec2> words;    // a little below each animal
    std::vector<eng::Vec2> boards;   // one per pair
    eng::Rect buttons[2];            // either one chooses the level
    const char* mark;
    int dealsToWin;
    int brush;
    float dealTime;  // the level buttons wait this long after a press
    void (Self::*start)();
};
// clang-format off
const Level kLevels[] = {
    {Self::kLevelLow,
     {{320, 546}, {681, 546}, {320, 354}, {681, 354}},
     {{316, 504}, {676, 504}, {316, 312}, {676, 312}},
     {{297, 63}, {585, 63}},
     {{883, 720, 45, 48}, {928, 739, 42, 29}}, "select0002.png", 3, 3, 0.47f, &Self::selectLevelChu},
    {Self::kLevelMiddle,
     {{260, 546}, {492, 546}, {726, 546}, {260, 354}, {492, 354}, {726, 354}},
     {{254, 504}, {485, 504}, {720, 504}, {254, 312}, {485, 312}, {720, 312}},
     {{260, 63}, {462, 63}, {665, 63}},
     {{905, 667, 59, 47}, {949, 702, 33, 25}}, "select0003.png", 3, 19, 0.7f, &Self::selectLevelzhong},
    {Self::kLevelHigh,
     {{181, 560}, {400, 560}, {623, 560}, {843, 560}, {181, 370}, {400, 370}, {623, 370}, {843, 370}},
     {{177, 518}, {395, 518}, {619, 518}, {840, 518}, {177, 328}, {395, 328}, {619, 328}, {840, 328}},
     {{176, 63}, {346, 63}, {517, 63}, {688, 63}},
     {{971, 634, 53, 44}, {995, 682, 29, 39}}, "select0004.png", 2, 2, 1.0f, &Self::selectLevelgao},
};
// clang-format on

const Level* levelFor(int code) {
    for (const Level& l : kLevels)
        if (l.code == code) return &l;
    return nullptr;
}

// ---- animal kinds, by dealCount mod 5
enum class Rest { Frames, Rocking, RandomPace };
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
    char name[48];
    std::snprintf(name, sizeof name, kind.pattern, kind.frames.front());
    return name;
}

// ---- timing
constexpr float kDealStep = 0.12f;
constexpr float kDealFirst = 0.01f;
constexpr float kGrowTime = 0.15f;
constexpr float kTurnTime = 0.2f;
constexpr float kShowPair = 1.4f;  // a judged pair stays open this long
constexpr float kGatherTime = 0.3f;
constexpr float kGathered = 1.0f;
constexpr float kFlyTime = 0.4f;
constexpr float kSquashTime = 0.4f;
const eng::Vec2 kWordBelowGather{0, 40};
constexpr float kNextDeal = 3.1f;
constexpr float kRewardDelay = 3.1f;
constexpr float kFirstDeal = 3.0f;

eng::Ref<eng::Action> framesOf(const char* pattern, const std::vector<int>& numbers, float perFrame,
                               int loops = 1) {
    std::vector<std::string> names;
    for (int n : numbers) {
        char name[48];
        std::snprintf(name, sizeof name, pattern, n);
        names.emplace_back(name);
    }
    return act::animate(eng::Animation::fromNames(names, perFrame, loops));
}

eng::Ref<eng::Sprite> frameSprite(const std::string& frame) {
    auto s = eng::Sprite::createWithFrame(frame);
    // A missing picture leaves an empty stand-in, so the game still plays.
    return s ? s : eng::Sprite::createEmpty();
}

}  // namespace

eng::Ref<eng::Scene> OVFishCardScene::scene() {
    return eng::Scene::holding(create(), kLayerTag);
}

eng::Ref<OVFishCardScene> OVFishCardScene::create() {
    return eng::create<OVFishCardScene>();
}

int OVFishCardScene::cardsOf(int level) {
    const Level* l = levelFor(level);
    return l ? int(l->animals.size()) : 0;
}
int OVFishCardScene::dealsToWin(int level) {
    const Level* l = levelFor(level);
    return l ? l->dealsToWin : 0;
}
int OVFishCardScene::brushOf(int level) {
    const Level* l = levelFor(level);
    return l ? l->brush : 0;
}

std::string OVFishCardScene::facePictureOf(int kind) {
    return kKindTable[((kind % kKinds) + kKinds) % kKinds].face;
}

OVFishCardScene::~OVFishCardScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVFishCardScene");
    for (auto* list :
         {&freeWordsA, &freeWordsB, &closedCards, &cardFaces, &openCards, &matchedCards})
        list->clear();
    wordVoices.clear();
    dealWords.clear();
    mascot.reset();
    levelMark.reset();
    removeAllChildren();
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVFishCardScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVFishCardScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    levelCode = kLevelLow;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    dealCount = pairsFound = dealsWon = 0;
    canPickFirst = canPickSecond = levelButtonsOpen = true;

    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
    auto sea = frameSprite("game7_bj.png");
    sea->setPosition(512, 384);
    add(sea, 10);
    auto panel = frameSprite("select0001.png");
    panel->setPosition(kLevelPanel);
    add(panel, 12);
    mascot = frameSprite("game2_waitlion1.png");
    mascot->setPosition(900, 92);
    mascot->setScale(0.55f);
    add(mascot, 15);
    waitAction();

    animalSlots.fill(kSlotUnset);
    boardSlots.fill(kSlotUnset);
    cardSlots.fill(kSlotUnset);

    for (int i = 0; i < 8; ++i) {
        auto animal = frameSprite("game7_bang1.png");
        animal->setPosition(kCardAway);
        add(animal, kAnimalZ, kUndealtTag);
        closedCards.push_back(animal);
    }
    for (int i = 0; i < 8; ++i) {
        auto face = frameSprite("game7_bang.png");
        face->setScaleX(0);
        face->setPosition(kCardAway);
        add(face, kFaceZ, kFaceTag);
        cardFaces.push_back(face);
    }
    for (int i = 0; i < 4; ++i) {
        auto board = frameSprite("game7ziban.png");
        board->setPosition(kBoardAway);
        add(board, kBoardZ, kFirstBoardTag + i);
    }
    for (auto* copies : {&freeWordsB, &freeWordsA}) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < kWordCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "game7_word%03d.png", k + 1);
            auto w = frameSprite(name);
            w->setScaleX(0);
            add(w, kWordZ, first + k);
            copies->push_back(w);
        }
    }
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    levelMark = frameSprite("select0002.png");
    levelMark->setPosition(kLevelPanel);
    add(levelMark, 20);

    auto& audio = eng::Audio::shared();
    audio.playEffect("game1-tavi.mp3");
    audio.playMusic("game7-bgmusic.mp3", true);
    scheduleOnce(
        "selectLevelChu", [this](float) { selectLevelChu(); }, kFirstDeal);
    if (eng::Node* pause = childByTag(kTagPauseButton)) pause->setVisible(true);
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

void OVFishCardScene::startDeal(int level) {
    const Level* l = levelFor(level);
    if (!l) {
        eng::log("OVFishCardScene: no level %d", level);
        return;
    }
    levelCode = level;
    if (level == kLevelLow) exchangeAction();
    canPickFirst = canPickSecond = true;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = 0;

    for (auto& animal : openCards) {
        animal->stopAllActions();
        if (eng::Sprite* w = sprite(animal->tag() - kAnimalTag)) {
            w->stopAllActions();
            w->setScaleX(0);
        }
        closedCards.push_back(animal);
    }
    for (auto& animal : matchedCards) {
        animal->stopAllActions();
        if (eng::Sprite* f = sprite(animal->tag() + 100)) f->stopAllActions();
        if (eng::Sprite* w = sprite(animal->tag() - kAnimalTag)) {
            w->stopAllActions();
            w->setScaleX(0);
        }
        closedCards.push_back(animal);
    }
    openCards.clear();
    matchedCards.clear();

    selectLevel_color();
    selectColor();
    initPoint();
    initAnimalPoint();
    initBoxPoint();
    freeWordsA.clear();
    freeWordsB.clear();
    wordArrInit();
    dealWords.clear();

    const size_t n = l->animals.size();
    for (size_t i = 0; i < n && i < closedCards.size() && i < cardFaces.size(); ++i) {
        closedCards[i]->run(act::sequence(act::delay(kDealStep * float(i) + kDealFirst),
                                          act::place(animalSlots[i]), act::scaleTo(kGrowTime, 1)));
        cardFaces[i]->setPosition(animalSlots[i]);
    }

    auto& random = eng::Random::shared();
    for (size_t p = 0; p < n / 2 && !freeWordsA.empty(); ++p) {
        size_t r = random.next() % freeWordsA.size();
        int tag = freeWordsA[r]->tag();
        dealWords.push_back(std::to_string(tag));
        dealWords.push_back(std::to_string(tag + kFirstWordB - kFirstWordA));
        freeWordsA.erase(freeWordsA.begin() + long(r));
    }
    const uint32_t size = uint32_t(dealWords.size());
    for (int s = 0; s < 100 && size > 1; ++s) {
        uint32_t a = random.next() % size;
        uint32_t b = random.next() % size;
        std::swap(dealWords[a], dealWords[b]);
    }
    for (size_t i = 0; i < closedCards.size() && i < cardFaces.size(); ++i) {
        // Animals left off the sea floor lose the word of an earlier deal, so a
        // word tag only ever finds the card that shows it.
        if (i >= dealWords.size()) {
            closedCards[i]->setTag(kUndealtTag);
            cardFaces[i]->setTag(kFaceTag);
            continue;
        }
        int w = std::stoi(dealWords[i]);
        if (eng::Sprite* word = sprite(w)) word->setPosition(cardSlots[i]);
        closedCards[i]->setTag(kAnimalTag + w);
        cardFaces[i]->setTag(kFaceTag + w);
    }
}

void OVFishCardScene::selectLevel_color() {
    initBoxPoint();
    const Level* l = levelFor(levelCode);
    if (!l) return;
    levelMark->setFrame(l->mark);
    for (int i = 0; i < 4; ++i)
        if (eng::Node* board = childByTag(kFirstBoardTag + i))
            board->setPosition(size_t(i) < l->boards.size() ? boardSlots[size_t(i)] : kBoardAway);
}

void OVFishCardScene::selectColor() {
    for (auto& animal : closedCards) {
        animal->stopAllActions();
        animal->setPosition(kCardAway);
        animal->setScale(1);
        animal->setRotation(0);
    }
    for (auto& face : cardFaces) {
        face->stopAllActions();
        face->setPosition(kCardAway);
        face->setScaleX(0);
        face->setVisible(true);
    }
    const Kind& kind = kKindTable[dealCount % kKinds];
    ++dealCount;  // currentKind() is now this deal's
    for (auto& animal : closedCards) {
        animal->setFrame(firstFrameOf(kind));
        animal->setScale(0);
        rest(animal.get(), true);
    }
}

void OVFishCardScene::rest(eng::Sprite* animal, bool randomPace) {
    const Kind& kind = kKindTable[currentKind()];
    auto& random = eng::Random::shared();
    switch (kind.rest) {
        case Rest::Frames:
            animal->run(act::forever(framesOf(kind.pattern, kind.frames, kind.perFrame)));
            break;
        case Rest::RandomPace: {
            float pace = randomPace ? float(random.next() % 5 + 4) * 0.1f : kind.perFrame;
            animal->run(act::forever(framesOf(kind.pattern, kind.frames, pace)));
            break;
        }
        case Rest::Rocking: {
            float t = float(random.next() % 11 + 14) * 0.1f;
            animal->run(act::forever(
                act::sequence(act::rotateBy(t, -5), act::rotateBy(t, 10), act::rotateBy(t, -5))));
            break;
        }
    }
}

void OVFishCardScene::initPoint() {
    cardSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->words.begin(), l->words.end(), cardSlots.begin());
}

void OVFishCardScene::initAnimalPoint() {
    animalSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->animals.begin(), l->animals.end(), animalSlots.begin());
}

void OVFishCardScene::initBoxPoint() {
    boardSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->boards.begin(), l->boards.end(), boardSlots.begin());
}

void OVFishCardScene::wordArrInit() {
    for (auto* copies : {&freeWordsA, &freeWordsB}) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < kWordCount; ++k) {
            eng::Sprite* w = sprite(first + k);
            if (!w) continue;
            w->stopAllActions();
            w->setScaleX(0);
            w->setVisible(true);
            copies->emplace_back(w);
        }
    }
}

// ---- touches

bool OVFishCardScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    if (levelButtonsOpen) {
        for (const Level& l : kLevels) {
            if (l.buttons[0].contains(p) || l.buttons[1].contains(p)) {
                chooseLevel(l.code);
                return true;
            }
        }
    }
    if (!canPickSecond) return true;
    for (auto& animal : closedCards) {
        if (animal->tag() >= kAnimalTag && animal->boundingBox().contains(p)) {
            turn(animal.get());
            break;  // one card per touch, even where animals overlap
        }
    }
    return true;
}

void OVFishCardScene::chooseLevel(int level) {
    const Level* l = levelFor(level);
    levelButtonsOpen = false;
    levelCode = level;
    dealsWon = 0;
    eng::Audio::shared().playEffect("game8-xuanguan.mp3");
    // A waiting next deal or brush reward goes with the old level.
    const bool lionWaits = isScheduled("exchangeAction");
    unscheduleAll();
    stopAllActions();
    // The lion would stand frozen on its last frame if its idle went with them.
    if (lionWaits) exchangeAction();
    (this->*l->start)();
    run(act::sequence(act::delay(l->dealTime), act::call([this] { openAllClick(); })));
}

void OVFishCardScene::turn(eng::Sprite* picked) {
    eng::Ref<eng::Sprite> animal(picked);
    eng::Audio::shared().playEffect("game8-dianji.mp3");
    piaoExchange(animal.get());
    const int k = characterOf(animal->tag() - kAnimalTag);
    if (k >= 0 && size_t(k) < wordVoices.size())
        eng::Audio::shared().playEffect(wordVoices[size_t(k)]);
    if (canPickFirst && canPickSecond) {
        canPickFirst = false;
        firstPick = kAnimalTag + k;
    } else {
        canPickSecond = false;
        secondPick = kAnimalTag + k;
    }
    closedCards.erase(std::find(closedCards.begin(), closedCards.end(), animal));
    openCards.push_back(animal);
    if (!canPickFirst && !canPickSecond) {
        judge();
        firstPick = kNoFirstPick;
        secondPick = kNoSecondPick;
    }
}

void OVFishCardScene::piaoExchange(eng::Sprite* animal) {
    animal->stopAllActions();
    const std::string face = facePictureOf(currentKind());
    for (auto& f : cardFaces) f->setFrame(face);
    animal->run(act::scaleTo(kTurnTime, 0, 1));
    if (eng::Sprite* f = sprite(animal->tag() + 100))
        f->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
    if (eng::Sprite* w = sprite(animal->tag() - kAnimalTag))
        w->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
}

void OVFishCardScene::judge() {
    if (firstPick == secondPick) {
        pairFound();
        return;
    }
    answerWrong();
    for (auto& animal : openCards) {
        closedCards.push_back(animal);
        animal->run(act::sequence(act::delay(kShowPair), act::call([this](eng::Node* n) {
                                      piaoWrongAction(static_cast<eng::Sprite*>(n));
                                  }),
                                  act::delay(kTurnTime), act::call([this] { openAllTouch(); })));
    }
    openCards.clear();
}

void OVFishCardScene::pairFound() {
    ++pairsFound;
    answerRight();
    matchedCards.insert(matchedCards.end(), openCards.begin(), openCards.end());
    openCards.clear();
    for (auto& animal : matchedCards)
        if (animal->tag() - kAnimalTag >= kFirstWordB) gatherPoint = animal->position();

    const Level* l = levelFor(levelCode);
    const eng::Vec2 to = boardSlots[size_t(std::clamp(pairsFound - 1, 0, 3))];
    for (size_t j = matchedCards.size() - 2; j < matchedCards.size(); ++j) {
        eng::Sprite* word = sprite(matchedCards[j]->tag() - kAnimalTag);
        if (!word) continue;
        word->run(act::sequence(
            act::delay(kShowPair),
            act::call([this](eng::Node* n) { piaoFlyTo(static_cast<eng::Sprite*>(n)); }),
            act::delay(kGathered), act::spawn(act::moveTo(kFlyTime, to), act::scaleTo(kFlyTime, 1)),
            act::scaleTo(0.1f, 1.2f), act::scaleTo(0.1f, 1.0f),
            act::call([this] { openAllTouch(); })));
    }

    const int pairs = l ? int(l->animals.size() / 2) : 0;
    if (pairsFound < pairs) {
        playTavisEffc(kVoiceRight, 0.3f);
        return;
    }
    ++dealsWon;
    if (l && dealsWon >= l->dealsToWin) {
        playTavisEffc(kVoiceEnd, 0.3f);
        CollectionTime(l->brush, kRewardDelay);
    } else if (l) {
        playTavisEffc(kVoiceRight, 0.3f);
        void (Self::*next)() = l->start;
        run(act::sequence(act::delay(kNextDeal), act::call([this, next] { (this->*next)(); })));
    }
}

void OVFishCardScene::piaoFlyTo(eng::Sprite* word) {
    if (eng::Sprite* animal = sprite(word->tag() + kAnimalTag))
        animal->run(act::scaleTo(kSquashTime, 0, 1));
    if (eng::Sprite* face = sprite(word->tag() + kFaceTag))
        face->run(act::sequence(act::moveTo(kGatherTime, gatherPoint), act::delay(kGathered),
                                act::hide()));
    word->run(act::moveTo(kGatherTime, gatherPoint - kWordBelowGather));
}

void OVFishCardScene::piaoWrongAction(eng::Sprite* animal) {
    for (int tag : {animal->tag() + 100, animal->tag() - kAnimalTag})
        if (eng::Sprite* s = sprite(tag)) s->run(act::scaleTo(kTurnTime, 0, 1));
    animal->run(act::sequence(
        act::delay(kTurnTime), act::scaleTo(kTurnTime, 1), act::delay(kTurnTime),
        act::call([this](eng::Node* n) { afterWrongAnimalAction(static_cast<eng::Sprite*>(n)); })));
}

void OVFishCardScene::afterWrongAnimalAction(eng::Sprite* animal) {
    rest(animal, false);
}

void OVFishCardScene::openAllTouch() {
    canPickFirst = canPickSecond = true;
}

void OVFishCardScene::openAllClick() {
    levelButtonsOpen = true;
}

// ---- the lion

void OVFishCardScene::answerRight() {
    mascot->stopAllActions();
    eng::Audio::shared().playEffect("game2-right.mp3");
    mascot->run(framesOf("game2_yeslion%d.png", {1, 2, 3}, 0.2f, 3));
    scheduleOnce(
        "exchangeAction", [this](float) { exchangeAction(); }, 1.8f);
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
    mascot->stopAllActions();
    waitAction();
}

void OVFishCardScene::playWrongEffc() {
    eng::Audio::shared().playEffect("game2-wrong.mp3");
}
