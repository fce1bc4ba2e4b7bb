/*
 * Runs a memory game with cards: it deals backs, faces and words to a level's slots, takes the
 * touches, compares two turned cards and counts pairs and won deals. A touch goes through
 * onTouchBegan to turn, and a second pick on to judge, which turns both cards back or sends their
 * words to a board. Backs move between closedCards, openCards and matchedCards until startDeal
 * gathers them. Back, face and word belong together by tag, not by list index. The pick flags shut
 * out touches until running action sequences call openAllTouch. initTable must run first, then the
 * add methods, then openTable.
 */
#include "games/OVCardTable.h"

#include <algorithm>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Format.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVCardTable;
namespace act = eng::act;

// clang-format off
const Self::LevelRow kLevelRows[] = {
    {Self::kLevelLow,    {{883, 720, 45, 48}, {928, 739, 42, 29}}, "select0002.png",
     {{297, 63}, {585, 63}}, 3},
    {Self::kLevelMiddle, {{905, 667, 59, 47}, {949, 702, 33, 25}}, "select0003.png",
     {{260, 63}, {462, 63}, {665, 63}}, 3},
    {Self::kLevelHigh,   {{971, 634, 53, 44}, {995, 682, 29, 39}}, "select0004.png",
     {{176, 63}, {346, 63}, {517, 63}, {688, 63}}, 2},
};
// clang-format on

const eng::Vec2 kCardAway{-300, -300};
const eng::Vec2 kBoardAway{-200, -200};
const eng::Vec2 kSlotUnset{100, 100};
const eng::Vec2 kLevelPanel{950, 694};
constexpr int kPanelZ = 12;
constexpr int kBoardZ = 20;
constexpr int kWordZ = 25;
constexpr float kFirstDeal = 3.0f;
constexpr float kDealStep = 0.12f;
constexpr float kDealFirst = 0.01f;
constexpr float kShowPair = 1.4f;  // a judged pair stays open this long
constexpr float kFirstRightVoice = 0.3f;
constexpr float kPulse = 0.1f;
const char* const kIdleTimer = "mascotIdle";

}  // namespace

// Falls back to an empty sprite, so callers can place and add the result without a null check.
eng::Ref<eng::Sprite> OVCardTable::frameSprite(const std::string& frame) {
    auto s = eng::Sprite::createWithFrame(frame);
    return s ? s : eng::Sprite::createEmpty();
}

// Searches the fixed rows above for button areas, boards and deals to win; levelFor searches the
// derived scene's setup for slots, brush and waits. Both give null for an unknown code.
const Self::LevelRow* OVCardTable::levelRow(int code) {
    for (const LevelRow& l : kLevelRows)
        if (l.code == code) return &l;
    return nullptr;
}

// Two rectangles make up a button and a hit in either counts: (940, 750) misses the low button's
// first, which ends at x 928, but lies in its second, x 928 to 970 and y 739 to 768.
const Self::LevelRow* OVCardTable::levelButtonAt(eng::Vec2 p) {
    for (const LevelRow& l : kLevelRows)
        if (l.buttons[0].contains(p) || l.buttons[1].contains(p)) return &l;
    return nullptr;
}

const Self::Level* OVCardTable::levelFor(int code) const {
    for (const Level& l : setup_.levels)
        if (l.code == code) return &l;
    return nullptr;
}

OVCardTable::~OVCardTable() {
    // The flag keeps the page log paired: no end is logged if initTable failed before the
    // beginning.
    if (pageBegun_) OVUmeng::endLogPageView(setup_.name);
    // The lists hold references, so they and the children go before the atlases and the purge,
    // which is meant for textures nothing uses any more.
    for (auto* list :
         {&freeWordsA, &freeWordsB, &closedCards, &cardFaces, &openCards, &matchedCards})
        list->clear();
    wordVoices.clear();
    dealWords.clear();
    mascot.reset();
    levelMark.reset();
    removeAllChildren();
    for (const char* atlas : setup_.atlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

// ---- building

bool OVCardTable::initTable() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView(setup_.name);
    pageBegun_ = true;
    setTouchEnabled(true);

    levelCode = kLevelLow;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = dealsWon = 0;
    openAllTouch();
    openAllClick();
    cardSlots.fill(kSlotUnset);
    boardSlots.fill(kSlotUnset);
    for (const char* atlas : setup_.atlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
    return true;
}

void OVCardTable::openTable(const char* music) {
    auto& audio = eng::Audio::shared();
    audio.playEffect("game1-tavi.mp3");
    audio.playMusic(music, true);
    // chooseLevel clears all timers, so a level button touched within these 3 s replaces this
    // first deal.
    scheduleOnce(
        "firstDeal", [this](float) { startDeal(kLevelLow); }, kFirstDeal);
    if (eng::Node* pause = childByTag(kTagPauseButton)) pause->setVisible(true);
}

void OVCardTable::addLevelPanel() {
    auto panel = frameSprite("select0001.png");
    panel->setPosition(kLevelPanel);
    add(panel, kPanelZ);
}

void OVCardTable::addLevelMark(int z) {
    levelMark = frameSprite("select0002.png");
    levelMark->setPosition(kLevelPanel);
    add(levelMark, z);
}

// Faces start at zero width, which hides them until their card turns. Neither pile belongs to a
// word yet; chooseWords sets the tags anew on each deal.
void OVCardTable::addCards(const std::string& back, int backZ, const std::string& face, int faceZ) {
    for (int i = 0; i < kSlots; ++i) {
        auto card = frameSprite(back);
        card->setPosition(kCardAway);
        add(card, backZ, setup_.undealtTag);
        closedCards.push_back(card);
    }
    for (int i = 0; i < kSlots; ++i) {
        auto f = frameSprite(face);
        f->setScaleX(0);
        f->setPosition(kCardAway);
        add(f, faceZ, kFaceTag);
        cardFaces.push_back(f);
    }
}

void OVCardTable::addBoards(const std::string& picture) {
    for (int i = 0; i < kBoards; ++i) {
        auto board = frameSprite(picture);
        board->setPosition(kBoardAway);
        add(board, kBoardZ, kFirstBoardTag + i);
    }
}

// Makes two sprites of each character, tagged from kFirstWordA and from kFirstWordB; k = 0 takes
// picture 1 in both. wordCount_ lets initWord find them again.
void OVCardTable::addWords(const char* pattern, int count, bool copyBFirst) {
    wordCount_ = count;
    auto order =
        copyBFirst ? std::array{&freeWordsB, &freeWordsA} : std::array{&freeWordsA, &freeWordsB};
    for (auto* copies : order) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < count; ++k) {
            auto w = frameSprite(eng::format(pattern, k + 1));
            w->setScaleX(0);
            add(w, kWordZ, first + k);
            copies->push_back(w);
        }
    }
}

// ---- deals

void OVCardTable::startDeal(int level) {
    const Level* l = levelFor(level);
    if (!l) {
        eng::log("%s: no level %d", setup_.name, level);
        return;
    }
    // Set before the steps below, since selectLevel, initPaiPoint and initBoxPoint read it.
    levelCode = level;
    onDealStart(level);
    openAllTouch();
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = 0;

    // Comes first because it finds words and faces by the last deal's tags, and because
    // changeFrame resets only backs that are in closedCards again. chooseWords comes last: it
    // needs the slots and the refilled free words, and it overwrites those tags.
    gatherCards();
    selectLevel();
    changeFrame();
    dressCards();
    initPaiPoint();
    initBoxPoint();
    initWord();
    dealWords.clear();

    // Back i and face i meet at one place, and chooseWords tags both for the same word. The faces
    // can be placed at once, being still at zero width.
    for (size_t i = 0; i < l->cards.size() && i < closedCards.size() && i < cardFaces.size(); ++i) {
        closedCards[i]->run(dealMotion(kDealStep * float(i) + kDealFirst, cardPlace(i)));
        cardFaces[i]->setPosition(cardPlace(i));
    }
    chooseWords(l->cards.size() / 2);
}

// Cards turned or matched in the last deal go back to the closed pile.
void OVCardTable::gatherCards() {
    // Between touches openCards holds at most a lone first pick, because judge empties it either
    // way.
    for (auto* pile : {&openCards, &matchedCards}) {
        for (auto& card : *pile) {
            card->stopAllActions();
            if (pile == &matchedCards)
                if (eng::Sprite* face = sprite(card->tag() + 100)) face->stopAllActions();
            if (eng::Sprite* w = sprite(card->tag() - kCardTag)) {
                w->stopAllActions();
                w->setScaleX(0);
            }
            closedCards.push_back(card);
        }
        pile->clear();
    }
}

void OVCardTable::selectLevel() {
    initBoxPoint();
    const LevelRow* row = levelRow(levelCode);
    if (!row) return;
    levelMark->setFrame(row->mark);
    // Boards the level doesn't use are parked off the table: low keeps the first two and sends the
    // rest away.
    for (int i = 0; i < kBoards; ++i)
        if (eng::Node* board = childByTag(kFirstBoardTag + i))
            board->setPosition(size_t(i) < row->boards.size() ? boardSlots[size_t(i)] : kBoardAway);
}

void OVCardTable::changeFrame() {
    // A wrong pair is already in this pile while it is still being shown. Without the stop, its
    // old sequence would turn the card and reopen touches in the middle of the new deal.
    for (auto& card : closedCards) {
        card->stopAllActions();
        card->setPosition(kCardAway);
        card->setScale(1);
        card->setRotation(0);
    }
    for (auto& face : cardFaces) {
        face->stopAllActions();
        face->setPosition(kCardAway);
        face->setScale(0, 1);
        face->setRotation(0);
        face->setVisible(true);
    }
}

void OVCardTable::initPaiPoint() {
    cardSlots.fill(kSlotUnset);
    if (const Level* l = levelFor(levelCode)) {
        // A level without word slots has its words lie on the cards. The list must fit into
        // cardSlots, as std::copy checks no bounds.
        const auto& words = l->words.empty() ? l->cards : l->words;
        std::copy(words.begin(), words.end(), cardSlots.begin());
    }
}

void OVCardTable::initBoxPoint() {
    boardSlots.fill(kSlotUnset);
    if (const LevelRow* row = levelRow(levelCode))
        std::copy(row->boards.begin(), row->boards.end(), boardSlots.begin());
}

void OVCardTable::initWord() {
    // The sprites live on as children, so the lists can be emptied and refilled by tag. This
    // brings back the A copies that chooseWords drew.
    freeWordsA.clear();
    freeWordsB.clear();
    for (auto* copies : {&freeWordsA, &freeWordsB}) {
        int first = copies == &freeWordsA ? kFirstWordA : kFirstWordB;
        for (int k = 0; k < wordCount_; ++k) {
            eng::Sprite* w = sprite(first + k);
            if (!w) continue;
            w->stopAllActions();
            w->setScaleX(0);
            w->setVisible(true);
            copies->emplace_back(w);
        }
    }
}

// Draws the deal's pairs from the free A copies, shuffles them onto the slots
// and tags the cards with the words they hide.
void OVCardTable::chooseWords(size_t pairs) {
    auto& random = eng::Random::shared();
    for (size_t p = 0; p < pairs && !freeWordsA.empty(); ++p) {
        // Erasing the drawn copy below keeps a character from coming twice in a deal; the tag of
        // its B partner follows from the fixed distance between the two ranges.
        size_t r = random.next() % freeWordsA.size();
        int tag = freeWordsA[r]->tag();
        dealWords.push_back(std::to_string(tag));
        dealWords.push_back(std::to_string(tag + kFirstWordB - kFirstWordA));
        freeWordsA.erase(freeWordsA.begin() + long(r));
    }
    shuffle(dealWords);
    // Goes through the whole pile, not just the dealt cards: the low level's two pairs fill
    // indexes 0 to 3, and everything from 4 on is untagged.
    for (size_t i = 0; i < closedCards.size() && i < cardFaces.size(); ++i) {
        // Cards left off the table lose the word of an earlier deal, so a word
        // tag only ever finds the card that shows it.
        if (i >= dealWords.size()) {
            closedCards[i]->setTag(setup_.undealtTag);
            cardFaces[i]->setTag(kFaceTag);
            continue;
        }
        int w = std::stoi(dealWords[i]);
        if (eng::Sprite* word = sprite(w)) word->setPosition(cardSlots[i]);
        closedCards[i]->setTag(kCardTag + w);
        cardFaces[i]->setTag(kFaceTag + w);
    }
}

// ---- touches

bool OVCardTable::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    // Tested ahead of mayTurn, so the level can be changed while a judged pair is still showing.
    if (levelButtonsOpen) {
        if (const LevelRow* row = levelButtonAt(p)) {
            chooseLevel(row->code);
            return true;
        }
    }
    if (!mayTurn()) return true;
    for (auto& card : closedCards) {
        // In OVCardScene an undealt back carries kCardTag itself and passes the tag test; its
        // place at kCardAway is what keeps it out of reach.
        if (card->tag() >= kCardTag && card->boundingBox().contains(p)) {
            turn(card.get());
            break;  // one card per touch, even where cards overlap
        }
    }
    return true;
}

void OVCardTable::chooseLevel(int level) {
    const Level* l = levelFor(level);
    levelButtonsOpen = false;
    levelCode = level;
    dealsWon = 0;
    eng::Audio::shared().playEffect("game8-xuanguan.mp3");
    // A waiting next deal or brush reward goes with the old level.
    const bool idleDue = isScheduled(kIdleTimer);
    unscheduleAll();
    stopAllActions();
    // The mascot would keep talking or stand frozen if its idle went with them.
    if (idleDue) mascotIdle();
    startDeal(level);
    // An action rather than a timer: a match inside the deal must not cancel it.
    if (l) run(act::sequence(act::delay(l->buttonsWait), act::call([this] { openAllClick(); })));
}

void OVCardTable::turn(eng::Sprite* picked) {
    // Holds the card while it changes piles, since the entry it came from in closedCards is erased
    // below.
    eng::Ref<eng::Sprite> card(picked);
    eng::Audio::shared().playEffect("game8-dianji.mp3");
    piaoExchange(card.get());
    const int k = characterOf(card->tag() - kCardTag);
    if (k >= 0 && size_t(k) < wordVoices.size())
        eng::Audio::shared().playEffect(wordVoices[size_t(k)]);
    // The first pick leaves canPickSecond set, so the next touch counts as the second and clears
    // it. Both flags come back together in openAllTouch.
    const bool first = canPickFirst && canPickSecond;
    if (first) {
        canPickFirst = false;
        // Keeps the character rather than the word's tag, so that the A and B copies compare equal
        // in judge.
        firstPick = kCardTag + k;
    } else {
        canPickSecond = false;
        secondPick = kCardTag + k;
    }
    // This changes the list onTouchBegan is looping over, so that loop must end right after the
    // call.
    closedCards.erase(std::find(closedCards.begin(), closedCards.end(), card));
    openCards.push_back(card);
    if (!first) {
        judge();
        firstPick = kNoFirstPick;
        secondPick = kNoSecondPick;
    }
}

void OVCardTable::judge() {
    if (firstPick == secondPick) {
        pairFound();
        return;
    }
    answerWrong();
    // Both cards count as closed at once, yet touches stay shut: with OVCardScene's turnBack of
    // 0.25 s they reopen at 1.65 s, when the backs begin to widen.
    for (auto& card : openCards) {
        closedCards.push_back(card);
        card->run(act::sequence(
            act::delay(kShowPair),
            act::call([this](eng::Node* n) { turnBack(static_cast<eng::Sprite*>(n)); }),
            act::delay(setup_.timing.turnBack), act::call([this] { openAllTouch(); })));
    }
    openCards.clear();
}

void OVCardTable::pairFound() {
    const Timing& t = setup_.timing;
    ++pairsFound;
    answerRight();
    matchedCards.insert(matchedCards.end(), openCards.begin(), openCards.end());
    openCards.clear();
    onPairMatched();

    const Level* l = levelFor(levelCode);
    // Pair 1 flies to board 0, pair 2 to board 1; the clamp keeps the index inside the boards.
    const eng::Vec2 to = boardSlots[size_t(std::clamp(pairsFound - 1, 0, kBoards - 1))];
    // The last two entries are the pair just added. The list grows by two at a time, so an even
    // index marks the first of a pair.
    for (size_t j = matchedCards.size() - 2; j < matchedCards.size(); ++j) {
        eng::Sprite* word = sprite(matchedCards[j]->tag() - kCardTag);
        if (!word) continue;
        const bool firstOfPair = j % 2 == 0;
        // With OVCardScene's timing the word shows until 1.4 s, lands at 2.0 s, and pulses to 0.8
        // and back to 0.6 by 2.2 s. Touches then reopen, ahead of the next deal at 3 s.
        std::vector<eng::Ref<eng::Action>> steps{
            act::delay(kShowPair), act::call([this, firstOfPair](eng::Node* n) {
                sendPairAway(static_cast<eng::Sprite*>(n), firstOfPair);
            })};
        if (t.leaving > 0) steps.push_back(act::delay(t.leaving));
        steps.push_back(
            act::spawn(act::moveTo(t.flight, to), act::scaleTo(t.flight, t.boardScale)));
        steps.push_back(act::scaleTo(kPulse, t.pulseScale));
        steps.push_back(act::scaleTo(kPulse, t.boardScale));
        steps.push_back(act::call([this] { openAllTouch(); }));
        word->run(act::sequence(std::move(steps)));
    }

    const int pairs = l ? int(l->cards.size() / 2) : 0;
    if (pairsFound < pairs) {
        playTavisEffc(kVoiceRight, pairsFound == 1 ? kFirstRightVoice : t.laterRightVoice);
        return;
    }
    // Reached when the deal's last pair is found. The count runs on over deals of one level and
    // chooseLevel sets it back, so the low brush takes three won deals without a change of level.
    ++dealsWon;
    const LevelRow* row = levelRow(levelCode);
    if (!l || !row) return;
    if (dealsWon >= row->dealsToWin) {
        playTavisEffc(kVoiceEnd, kFirstRightVoice);
        CollectionTime(l->brush, t.rewardDelay);
    } else {
        playTavisEffc(kVoiceRight, kFirstRightVoice);
        const int level = levelCode;
        // As an action of the scene, this outlives the unscheduleAll in a mascot's answer, while
        // chooseLevel can still cancel it with stopAllActions.
        run(act::sequence(act::delay(t.nextDeal), act::call([this, level] { startDeal(level); })));
    }
}

void OVCardTable::openAllTouch() {
    // Both sprites of a judged pair call this at the end of their sequences, so a second call must
    // do no harm.
    canPickFirst = canPickSecond = true;
}

void OVCardTable::openAllClick() {
    levelButtonsOpen = true;
}

// The one fixed timer name is what lets chooseLevel ask whether an idle is still due.
void OVCardTable::scheduleMascotIdle(float delay) {
    scheduleOnce(
        kIdleTimer, [this](float) { mascotIdle(); }, delay);
}
