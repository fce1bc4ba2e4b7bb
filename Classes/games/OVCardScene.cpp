#include "games/OVCardScene.h"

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

using Self = OVCardScene;
namespace act = eng::act;

const char* const kAtlases[] = {"game8FPImages.plist", "game1LadyBugImage.plist"};

const char* const kWordVoices[] = {"game8-guo.mp3", "game8-hou.mp3", "game8-ku.mp3",
                                   "game8-san.mp3", "game8-si.mp3",  "game8-shi.mp3",
                                   "game8-tou.mp3", "game8-xiao.mp3"};

const eng::Vec2 kCardAway{-300, -300};
const eng::Vec2 kBoardAway{-200, -200};
const eng::Vec2 kSlotUnset{100, 100};
const eng::Vec2 kLevelPanel{950, 694};
constexpr int kBackZ = 20;
constexpr int kFaceZ = 23;
constexpr int kWordZ = 25;
constexpr int kBoardZ = 20;

// ---- levels
struct Level {
    int code;
    std::vector<eng::Vec2> cards;   // slot 0 first
    std::vector<eng::Vec2> boards;  // one per pair
    eng::Rect buttons[2];           // either one chooses the level
    const char* mark;
    int dealsToWin;
    int brush;
    float dealTime;  // until the last card has landed; the level buttons wait for it
    void (Self::*start)();
};
// clang-format off
const Level kLevels[] = {
    {Self::kLevelLow,
     {{170, 450}, {396, 450}, {622, 450}, {848, 450}},
     {{297, 63}, {585, 63}},
     {{883, 720, 45, 48}, {928, 739, 42, 29}}, "select0002.png", 3, 17, 0.49f, &Self::lowLevel},
    {Self::kLevelMiddle,
     {{278, 556}, {504, 556}, {730, 556}, {278, 264}, {504, 264}, {730, 264}},
     {{260, 63}, {462, 63}, {665, 63}},
     {{905, 667, 59, 47}, {949, 702, 33, 25}}, "select0003.png", 3, 1, 0.73f, &Self::middleLevel},
    {Self::kLevelHigh,
     {{158, 556}, {345, 556}, {531, 556}, {718, 556}, {158, 264}, {345, 264}, {531, 264}, {718, 264}},
     {{176, 63}, {346, 63}, {517, 63}, {688, 63}},
     {{971, 634, 53, 44}, {995, 682, 29, 39}}, "select0004.png", 2, 16, 0.97f, &Self::highLevel},
};
// clang-format on

const Level* levelFor(int code) {
    for (const Level& l : kLevels)
        if (l.code == code) return &l;
    return nullptr;
}

// ---- the deal's timing
constexpr float kDealStep = 0.12f;
constexpr float kDealFirst = 0.01f;
constexpr float kJumpTime = 0.12f;
constexpr float kJumpHeight = 60;
constexpr float kTurnTime = 0.25f;
constexpr float kOpenWordScale = 0.8f;
constexpr float kShowPair = 1.4f;  // a judged pair stays open this long
constexpr float kFlyTime = 0.6f;
constexpr float kBoardWordScale = 0.6f;
constexpr float kNextDeal = 3.0f;
constexpr float kRewardDelay = 3.0f;
constexpr float kFirstDeal = 3.0f;

// ---- the lion ("lion%04d.png")
constexpr float kSlowFrame = 0.3f;
constexpr float kSayTime = 3.3f;
constexpr float kWrongIdleAfter = 2.9f;

eng::Ref<eng::Action> lionFrames(std::initializer_list<int> numbers, float perFrame,
                                 int loops = 1) {
    return act::animate(eng::Animation::fromPattern("lion%04d.png", numbers, perFrame, loops));
}

eng::Ref<eng::Sprite> frameSprite(const char* frame) {
    auto s = eng::Sprite::createWithFrame(frame);
    // A missing picture leaves an empty stand-in, so the game still plays.
    return s ? s : eng::Sprite::createEmpty();
}

}  // namespace

eng::Ref<eng::Scene> OVCardScene::scene() {
    return eng::Scene::holding(create(), kLayerTag);
}

eng::Ref<OVCardScene> OVCardScene::create() {
    return eng::create<OVCardScene>();
}

int OVCardScene::cardsOf(int level) {
    const Level* l = levelFor(level);
    return l ? int(l->cards.size()) : 0;
}
int OVCardScene::dealsToWin(int level) {
    const Level* l = levelFor(level);
    return l ? l->dealsToWin : 0;
}
int OVCardScene::brushOf(int level) {
    const Level* l = levelFor(level);
    return l ? l->brush : 0;
}

OVCardScene::~OVCardScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVCardScene");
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

bool OVCardScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVCardScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    levelCode = kLevelLow;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = dealsWon = 0;
    canPickFirst = canPickSecond = canJudge = levelButtonsOpen = true;

    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
    auto table = frameSprite("game8bg.png");
    table->setPosition(512, 384);
    add(table, 4);
    auto panel = frameSprite("select0001.png");
    panel->setPosition(kLevelPanel);
    add(panel, 12);
    levelMark = frameSprite("select0002.png");
    levelMark->setPosition(kLevelPanel);
    add(levelMark, 15);

    cardSlots.fill(kSlotUnset);
    boardSlots.fill(kSlotUnset);
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));

    initPaiSprite();
    for (auto* copies : {&freeWordsA, &freeWordsB}) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < kWordCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "game8word%04d.png", k + 1);
            auto w = frameSprite(name);
            w->setScaleX(0);
            add(w, kWordZ, first + k);
            copies->push_back(w);
        }
    }
    for (int i = 0; i < 4; ++i) {
        auto board = frameSprite("game8ziban.png");
        board->setPosition(kBoardAway);
        add(board, kBoardZ, kFirstBoardTag + i);
    }

    mascot = frameSprite("lion0026.png");
    mascot->setPosition(910, 161);
    mascot->setFlipX(true);
    add(mascot, 15, kMascotTag);
    sayAction();

    auto& audio = eng::Audio::shared();
    audio.playEffect("game1-tavi.mp3");
    audio.playMusic("game8-bgmusic.mp3", true);

    scheduleOnce(
        "lowLevel", [this](float) { lowLevel(); }, kFirstDeal);
    if (eng::Node* pause = childByTag(kTagPauseButton)) pause->setVisible(true);
    return true;
}

void OVCardScene::initPaiSprite() {
    for (int i = 0; i < 8; ++i) {
        auto back = frameSprite("game8zheng.png");
        back->setPosition(kCardAway);
        add(back, kBackZ, kBackTag);
        closedCards.push_back(back);
    }
    for (int i = 0; i < 8; ++i) {
        auto face = frameSprite("game8fan.png");
        face->setScaleX(0);
        face->setPosition(kCardAway);
        add(face, kFaceZ, kFaceTag);
        cardFaces.push_back(face);
    }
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

void OVCardScene::startDeal(int level) {
    const Level* l = levelFor(level);
    if (!l) {
        eng::log("OVCardScene: no level %d", level);
        return;
    }
    levelCode = level;
    const size_t n = l->cards.size();
    const size_t pairs = n / 2;
    canPickFirst = canPickSecond = canJudge = true;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = 0;

    for (auto& back : openCards) {
        back->stopAllActions();
        if (eng::Sprite* w = sprite(back->tag() - kBackTag)) {
            w->stopAllActions();
            w->setScaleX(0);
        }
        closedCards.push_back(back);
    }
    for (auto& back : matchedCards) {
        back->stopAllActions();
        for (int tag : {back->tag() + 100, back->tag() - kBackTag})
            if (eng::Sprite* s = sprite(tag)) s->stopAllActions();
        closedCards.push_back(back);
    }
    openCards.clear();
    matchedCards.clear();

    changeFrame();
    selectLevel();
    initPaiPoint();
    freeWordsA.clear();
    freeWordsB.clear();
    initWord();
    dealWords.clear();

    for (size_t i = 0; i < n && i < closedCards.size() && i < cardFaces.size(); ++i) {
        closedCards[i]->run(act::sequence(act::delay(kDealStep * float(i) + kDealFirst),
                                          act::jumpTo(kJumpTime, cardSlots[i], kJumpHeight, 1)));
        cardFaces[i]->setPosition(cardSlots[i]);
    }

    auto& random = eng::Random::shared();
    for (size_t p = 0; p < pairs && !freeWordsA.empty(); ++p) {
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
        // Cards left off the table lose the word of an earlier deal, so a word
        // tag only ever finds the card that shows it.
        int w = i < dealWords.size() ? std::stoi(dealWords[i]) : 0;
        if (eng::Sprite* word = w ? sprite(w) : nullptr) word->setPosition(cardSlots[i]);
        closedCards[i]->setTag(kBackTag + w);
        cardFaces[i]->setTag(kFaceTag + w);
    }
}

void OVCardScene::changeFrame() {
    if (!levelFor(levelCode)) return;
    for (auto& back : closedCards) {
        back->stopAllActions();
        back->setPosition(kCardAway);
        back->setScale(1);
    }
    for (auto& face : cardFaces) {
        face->stopAllActions();
        face->setPosition(kCardAway);
        face->setScale(0, 1);
        face->setRotation(0);
    }
}

void OVCardScene::selectLevel() {
    initBoxPoint();
    const Level* l = levelFor(levelCode);
    if (!l) return;
    levelMark->setFrame(l->mark);
    for (int i = 0; i < 4; ++i)
        if (eng::Node* board = childByTag(kFirstBoardTag + i))
            board->setPosition(size_t(i) < l->boards.size() ? boardSlots[size_t(i)] : kBoardAway);
}

void OVCardScene::initPaiPoint() {
    cardSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->cards.begin(), l->cards.end(), cardSlots.begin());
}

void OVCardScene::initBoxPoint() {
    boardSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode))
        std::copy(l->boards.begin(), l->boards.end(), boardSlots.begin());
}

void OVCardScene::initWord() {
    for (auto* copies : {&freeWordsA, &freeWordsB}) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < kWordCount; ++k) {
            eng::Sprite* w = sprite(first + k);
            if (!w) continue;
            w->stopAllActions();
            w->setScaleX(0);
            copies->emplace_back(w);
        }
    }
}

// ---- touches

bool OVCardScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    if (levelButtonsOpen) {
        for (const Level& l : kLevels) {
            if (l.buttons[0].contains(p) || l.buttons[1].contains(p)) {
                chooseLevel(l.code);
                return true;
            }
        }
    }
    if (!canPickSecond || !canJudge) return true;
    for (auto& back : closedCards) {
        if (back->tag() >= kBackTag && back->boundingBox().contains(p)) {
            turn(back.get());
            break;
        }
    }
    return true;
}

void OVCardScene::chooseLevel(int level) {
    const Level* l = levelFor(level);
    levelButtonsOpen = false;
    levelCode = level;
    dealsWon = 0;
    eng::Audio::shared().playEffect("game8-xuanguan.mp3");
    // A waiting next deal or brush reward goes with the old level.
    const bool lionWaits = isScheduled("waitAction");
    unscheduleAll();
    stopAllActions();
    // The lion would keep talking or stand frozen if its idle went with them.
    if (lionWaits) waitAction();
    (this->*l->start)();
    // An action rather than a timer: a match inside the deal must not cancel it.
    run(act::sequence(act::delay(l->dealTime), act::call([this] { openAllClick(); })));
}

void OVCardScene::turn(eng::Sprite* picked) {
    eng::Ref<eng::Sprite> back(picked);
    eng::Audio::shared().playEffect("game8-dianji.mp3");
    piaoExchange(back.get());
    const int k = characterOf(back->tag() - kBackTag);
    if (k >= 0 && size_t(k) < wordVoices.size())
        eng::Audio::shared().playEffect(wordVoices[size_t(k)]);
    const bool first = canPickFirst && canPickSecond;
    if (first) {
        canPickFirst = false;
        firstPick = kBackTag + k;
    } else {
        canPickSecond = false;
        secondPick = kBackTag + k;
    }
    closedCards.erase(std::find(closedCards.begin(), closedCards.end(), back));
    openCards.push_back(back);
    if (!first) {
        judge();
        firstPick = kNoFirstPick;
        secondPick = kNoSecondPick;
    }
}

void OVCardScene::piaoExchange(eng::Sprite* card) {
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
    if (firstPick == secondPick) {
        pairFound();
        return;
    }
    answerWrong();
    for (auto& back : openCards) {
        closedCards.push_back(back);
        back->run(act::sequence(act::delay(kShowPair), act::call([this](eng::Node* n) {
                                    selectWrong(static_cast<eng::Sprite*>(n));
                                }),
                                act::delay(kTurnTime), act::call([this] { openAllTouch(); })));
    }
    openCards.clear();
}

void OVCardScene::pairFound() {
    ++pairsFound;
    answerRight();
    matchedCards.insert(matchedCards.end(), openCards.begin(), openCards.end());
    openCards.clear();
    const Level* l = levelFor(levelCode);
    const size_t board = size_t(std::clamp(pairsFound - 1, 0, 3));
    const eng::Vec2 to = boardSlots[board];
    for (size_t j = matchedCards.size() - 2; j < matchedCards.size(); ++j) {
        eng::Sprite* word = sprite(matchedCards[j]->tag() - kBackTag);
        if (!word) continue;
        const bool firstOfPair = j % 2 == 0;
        word->run(act::sequence(
            act::delay(kShowPair), act::call([this, firstOfPair](eng::Node* n) {
                auto* w = static_cast<eng::Sprite*>(n);
                if (firstOfPair)
                    selectRight(w);
                else
                    selectRight1(w);
            }),
            act::spawn(act::moveTo(kFlyTime, to), act::scaleTo(kFlyTime, kBoardWordScale)),
            act::scaleTo(0.1f, 0.8f), act::scaleTo(0.1f, kBoardWordScale),
            act::call([this] { openAllTouch(); })));
    }

    const int pairs = l ? int(l->cards.size() / 2) : 0;
    if (pairsFound < pairs) {
        playTavisEffc(kVoiceRight, pairsFound == 1 ? 0.3f : 0.5f);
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

void OVCardScene::selectWrong(eng::Sprite* card) {
    for (int tag : {card->tag() + 100, card->tag() - kBackTag})
        if (eng::Sprite* s = sprite(tag)) s->run(act::scaleTo(kTurnTime, 0, 1));
    card->run(act::sequence(act::delay(kTurnTime), act::scaleTo(kTurnTime, 1)));
}

void OVCardScene::openAllTouch() {
    canPickFirst = canPickSecond = canJudge = true;
}

void OVCardScene::openAllClick() {
    levelButtonsOpen = true;
}

// ---- the lion

void OVCardScene::answerRight() {
    unscheduleAll();
    eng::Audio::shared().playEffect("game8-right.mp3");
    mascot->stopAllActions();
    mascot->run(
        act::sequence(lionFrames({26, 27, 28, 29}, 0.1f, 2), act::call([this] { waitAction(); })));
}

void OVCardScene::answerWrong() {
    scheduleOnce(
        "cardWrongEffc", [this](float) { playWrongEffc(); }, 0.5f);
    mascot->stopAllActions();
    mascot->run(
        act::sequence(lionFrames({18, 19, 20, 21, 6, 7, 8, 9, 10}, kSlowFrame), act::delay(0.5f)));
    scheduleOnce(
        "waitAction", [this](float) { waitAction(); }, kWrongIdleAfter);
}

void OVCardScene::playWrongEffc() {
    eng::Audio::shared().playEffect("game8-wrong.mp3");
    playTavisEffc(kVoiceWrong, 0.5f);
}

void OVCardScene::sayAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(lionFrames({22, 23, 24, 25}, kSlowFrame)));
    scheduleOnce(
        "waitAction", [this](float) { waitAction(); }, kSayTime);
}

void OVCardScene::waitAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(lionFrames({26, 2, 3, 4, 5, 11, 12, 13, 14, 15, 16}, kSlowFrame)));
}
