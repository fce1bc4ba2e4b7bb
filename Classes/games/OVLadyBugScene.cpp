/*
 * Runs a memory game: ladybugs sit over hidden word cards, and the child opens two at a time to
 * find both cards of one word. startDeal() shuffles pairs into the slots and tags each placed
 * ladybug with kBugOver plus its card's tag, the link by which later steps find the card.
 * onTouchBegan() hands hits to pick(), which judges on the second pick through rightPair() or
 * wrongPair(). Picking then stays shut until a timed openAllTouch() or a new deal. Ladybugs move
 * between ladybugPool, pickedBugs and matchedBugs, and startDeal() gathers them again.
 */
#include "games/OVLadyBugScene.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "games/OVCardTable.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVLadyBugScene;
namespace act = eng::act;

const char* const kAtlas = "game1LadyBugImage.plist";

// ---- the stage, in the order it is built (ladybugs and cards follow the lion)
struct Piece {
    const char* picture;
    // True loads the picture from its own file; false takes a frame from the atlas, which has to
    // be added before the table is walked.
    bool isFile;
    eng::Vec2 position;
    int z;
    // Where init() keeps the sprite for later use; nullptr leaves it to the scene's children
    // alone.
    eng::Ref<eng::Sprite> Self::*member;
};
// clang-format off
const Piece kPieces[] = {
    // picture          file   position     z   member
    {"game1bg.jpg",     true,  {512, 384},  10, nullptr},
    {"select0001.png",  false, {950, 694},  12, nullptr},
    {"d0001.png",       false, {910, 161},  15, &Self::lion},
};
// clang-format on
const eng::Vec2 kMarkerAt{950, 694};
constexpr int kMarkerZ = 20;
constexpr int kBugZ = 13;
// Above the ladybugs at 13, so an opened card is drawn over the ladybug it belongs to.
constexpr int kCardZ = 25;
const eng::Vec2 kParked{-300, -300};

// ---- the levels: the card table's buttons, marks, shelf (its word boards) and
// deals to win, with this game's slots and brushes
struct Level {
    int code;
    int brush;
    // Used both for a button press and for the next deal of the same level, so it must not touch
    // the count of deals won.
    void (Self::*start)();
    std::vector<eng::Vec2> bugSlots;
    std::vector<eng::Vec2> cardSlots;
    // Each code in kLevels needs a row in the card table, because the result is dereferenced
    // directly.
    const OVCardTable::LevelRow& row() const { return *OVCardTable::levelRow(code); }
    // One pair per word board, since a matched pair leaves one card on the shelf: three boards
    // mean three pairs and six ladybugs.
    int pairs() const { return int(row().boards.size()); }
};
// clang-format off
const Level kLevels[] = {
    {Self::kLevelLow, 11, &Self::selectLevelChu,
     {{321, 598}, {678, 598}, {321, 354}, {678, 354}},
     {{321, 584}, {678, 584}, {321, 338}, {678, 338}}},
    {Self::kLevelMiddle, 12, &Self::selectLevelzhong,
     {{270, 543}, {527, 543}, {781, 543}, {270, 356}, {527, 356}, {781, 356}},
     {{270, 513}, {528, 513}, {785, 513}, {270, 327}, {528, 327}, {785, 327}}},
    {Self::kLevelHigh, 4, &Self::selectLevelgao,
     {{161, 598}, {367, 598}, {586, 598}, {790, 598}, {161, 354}, {367, 354}, {586, 354}, {790, 354}},
     {{161, 584}, {367, 584}, {586, 584}, {790, 584}, {161, 327}, {367, 327}, {586, 327}, {790, 327}}},
};
// clang-format on

const Level& levelFor(int code) {
    for (const Level& l : kLevels)
        if (l.code == code) return l;
    eng::log("ladybug: no level %d, playing the low one", code);
    return kLevels[0];
}

// In step with the card pictures: entry 0 is spoken for hjhw0001.png, entry 7 for hjhw0008.png.
// Reorder one and the other has to follow.
const char* const kWordVoices[Self::kWordCount] = {
    "game1-hu.mp3",  "game1-tu.mp3",   "game1-xiong.mp3", "game1-lu.mp3",
    "game1-hua.mp3", "game1-yang.mp3", "game1-shan.mp3",  "game1-hei.mp3"};

// Ladybug colours by deal, in turn.
const char kColours[] = {'b', 'o', 'r', 'p', 'y', 'g'};
constexpr int kColourCount = int(std::size(kColours));

// ---- timings
constexpr float kFirstDealAfter = 2.5f;
constexpr float kLionTalks = 2.5f;
constexpr float kPairShown = 0.9f;
constexpr float kCardShrink = 0.2f;
constexpr float kCardOpen = 0.2f;
constexpr float kCardOpenScale = 0.8f;
constexpr float kToShelf = 0.6f;
constexpr float kPulse = 0.1f;
constexpr float kFlight = 1.0f;
const eng::Vec2 kFlyTo{512, 878};
constexpr float kWingFrame = 0.1f;
constexpr float kFlyFrame = 0.08f;
constexpr float kClosedWait = 0.5f;
constexpr float kVoiceDelay = 0.5f;
constexpr float kNextDeal = 2.0f;
constexpr float kRewardDelay = 3.1f;

}  // namespace

eng::Ref<eng::Scene> OVLadyBugScene::scene() {
    return eng::Scene::holding(create(), kLayerTag);
}

eng::Ref<OVLadyBugScene> OVLadyBugScene::create() {
    return eng::create<OVLadyBugScene>();
}

int OVLadyBugScene::pairsOf(int level) {
    return levelFor(level).pairs();
}
int OVLadyBugScene::dealsToWin(int level) {
    return levelFor(level).row().dealsToWin;
}
int OVLadyBugScene::brushOf(int level) {
    return levelFor(level).brush;
}

OVLadyBugScene::~OVLadyBugScene() {
    // The flag is set after the base class init succeeds, so a scene that failed there ends no
    // page view.
    if (pageBegun_) OVUmeng::endLogPageView("OVLadyBugScene");
    // The order matters: sprite references go first, here and in the child list, then the atlas,
    // and the texture purge comes last because a texture still held by a sprite is not unused.
    ladybugPool.clear();
    pickedBugs.clear();
    matchedBugs.clear();
    cardListA.clear();
    cardListB.clear();
    ladybugs.clear();
    lion.reset();
    levelMarker.reset();
    removeAllChildren();
    eng::SpriteFrameCache::shared().removeAtlas(kAtlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVLadyBugScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVLadyBugScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    levelCode = kLevelLow;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    colourTurn = pairsFound = dealsWon = 0;
    canPickFirst = canPickSecond = true;

    eng::SpriteFrameCache::shared().addAtlas(kAtlas);
    auto make = [](const char* picture, bool isFile) {
        auto s = isFile ? eng::Sprite::create(picture) : eng::Sprite::createWithFrame(picture);
        // A missing picture leaves an empty stand-in, so the game still plays.
        if (!s) {
            eng::log("ladybug: no \"%s\", going on without it", picture);
            s = eng::Sprite::createEmpty();
        }
        return s;
    };
    for (const Piece& p : kPieces) {
        auto sprite = make(p.picture, p.isFile);
        sprite->setPosition(p.position);
        add(sprite, p.z);
        if (p.member) this->*p.member = sprite;
    }
    sayAction();
    // sayAction() clears the lion's actions, so this timer has to be started after it.
    lion->run(act::sequence(act::delay(kLionTalks), act::call([this] { exchangeAction(); })));

    cardSlots.fill(kParked);
    shelfSlots.fill(kParked);
    for (int i = 0; i < kBugCount; ++i) {
        auto bug = make("o0001.png", false);
        bug->setPosition(kParked);
        add(bug, kBugZ, kBugUnplaced);
        ladybugs.push_back(bug);
        ladybugPool.push_back(bug);
    }
    // Two cards per word share a picture and differ by tag: word 0 shows hjhw0001.png at both
    // kFirstCardA and kFirstCardB. Scale 0 hides them until they are picked.
    for (int first : {kFirstCardA, kFirstCardB})
        for (int k = 0; k < kWordCount; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "hjhw%04d.png", k + 1);
            auto c = make(name, false);
            c->setScale(0);
            add(c, kCardZ, first + k);
        }
    // Looks the cards up by tag among the children, so they must have been added by now.
    wordArrInit();
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    levelMarker = make("select0002.png", false);
    levelMarker->setPosition(kMarkerAt);
    add(levelMarker, kMarkerZ);

    auto& audio = eng::Audio::shared();
    audio.playEffect("game1-tavi.mp3");
    audio.playMusic("game1-bgmusic.mp3", true);
    // The timer runs on the scene, so a level button pressed within these 2.5 seconds cancels it
    // through pressLevel() and the chosen deal is not replaced.
    run(act::sequence(act::delay(kFirstDealAfter), act::call([this] { selectLevelChu(); })));
    if (eng::Node* pause = childByTag(kTagPauseButton)) pause->setVisible(true);
    return true;
}

eng::Sprite* OVLadyBugScene::card(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

// Gives a pattern such as "o%04d.png", in which frames() puts the frame numbers. It reads
// dealColour_ because colourTurn has already moved on to the next deal.
std::string OVLadyBugScene::colourPattern() const {
    return std::string(1, kColours[dealColour_]) + "%04d.png";
}

std::string OVLadyBugScene::restFrame() const {
    return std::string(1, kColours[dealColour_]) + "0001.png";
}

// ---- deals

void OVLadyBugScene::selectLevelChu() {
    startDeal(kLevelLow);
}
void OVLadyBugScene::selectLevelzhong() {
    startDeal(kLevelMiddle);
}
void OVLadyBugScene::selectLevelgao() {
    startDeal(kLevelHigh);
}

void OVLadyBugScene::selectLevel_color() {
    if (levelMarker) levelMarker->setFrame(levelFor(levelCode).row().mark);
}

void OVLadyBugScene::selectColor() {
    // The colours go round: the seventh deal has 6 % 6 = 0 and is 'b' again. Level changes count
    // as deals here too.
    dealColour_ = colourTurn % kColourCount;
    for (auto& bug : ladybugs) bug->setFrame(restFrame());
}

// Entries beyond the level's own slots are parked, so going from eight slots to four leaves no old
// positions behind.
void OVLadyBugScene::initPoint() {
    cardSlots.fill(kParked);
    const auto& slots = levelFor(levelCode).cardSlots;
    std::copy_n(slots.begin(), std::min(slots.size(), cardSlots.size()), cardSlots.begin());
}

void OVLadyBugScene::initBoxPoint() {
    shelfSlots.fill(kParked);
    const auto& shelf = levelFor(levelCode).row().boards;
    std::copy_n(shelf.begin(), std::min(shelf.size(), shelfSlots.size()), shelfSlots.begin());
}

// Refills both lists from the scene's children, since startDeal() takes cards out of cardListB.
// Stopping the card actions also drops an openAllTouch() still waiting from rightPair().
void OVLadyBugScene::wordArrInit() {
    cardListA.clear();
    cardListB.clear();
    for (int k = 0; k < kWordCount; ++k) {
        if (eng::Sprite* a = card(kFirstCardA + k)) cardListA.emplace_back(a);
        if (eng::Sprite* b = card(kFirstCardB + k)) cardListB.emplace_back(b);
    }
    for (auto* list : {&cardListA, &cardListB})
        for (auto& c : *list) {
            c->stopAllActions();
            c->setScale(0);
        }
}

void OVLadyBugScene::startDeal(int level) {
    levelCode = level;
    const Level& l = levelFor(level);
    canPickFirst = canPickSecond = true;
    firstPick = kNoFirstPick;
    secondPick = kNoSecondPick;
    pairsFound = 0;

    // This must come before new tags are given out, while the old tags still lead to the opened
    // cards. Afterwards the pool holds all the ladybugs again.
    for (auto* list : {&pickedBugs, &matchedBugs})
        for (auto& bug : *list) {
            bug->stopAllActions();
            if (eng::Sprite* c = card(bug->tag() - kBugOver)) {
                c->stopAllActions();
                c->setScale(0);
            }
            ladybugPool.push_back(bug);
        }

    selectLevel_color();
    // Ends wing beats and flights, and also a waiting openAllTouch() from a wrong pair, which
    // could otherwise reopen picking while the new deal is judging a pair.
    for (auto& bug : ladybugs) {
        bug->stopAllActions();
        bug->setPosition(kParked);
    }
    selectColor();
    ++colourTurn;

    initPoint();
    initBoxPoint();
    wordArrInit();
    cardOrder.clear();
    pickedBugs.clear();
    matchedBugs.clear();

    // The smallest limit wins, so the loops below stay inside both the slots and the pool. Three
    // pairs with six slots and a full pool place six ladybugs.
    size_t bugs = std::min({size_t(2 * l.pairs()), l.bugSlots.size(), ladybugPool.size()});
    for (size_t j = 0; j < bugs; ++j) ladybugPool[j]->setPosition(l.bugSlots[j]);

    auto& random = eng::Random::shared();
    // Erasing the drawn card keeps a word from coming twice in one deal. Its partner is added from
    // the same word number: kFirstCardB + 2 brings kFirstCardA + 2.
    for (int p = 0; p < l.pairs() && !cardListB.empty(); ++p) {
        size_t at = random.next() % cardListB.size();
        int tag = cardListB[at]->tag();
        cardListB.erase(cardListB.begin() + long(at));
        cardOrder.push_back(std::to_string(tag));
        cardOrder.push_back(std::to_string(kFirstCardA + wordOf(tag)));
    }
    shuffle(cardOrder);  // a deal always holds two cards or more
    // Card and ladybug number j share slot j. Subtracting kBugOver from the ladybug's tag gives
    // the card's tag back.
    for (size_t j = 0; j < cardOrder.size() && j < bugs; ++j) {
        int t = std::stoi(cardOrder[j]);
        if (eng::Sprite* c = card(t)) c->setPosition(cardSlots[j]);
        ladybugPool[j]->setTag(kBugOver + t);
    }
}

void OVLadyBugScene::openAllTouch() {
    canPickFirst = true;
    canPickSecond = true;
}

// ---- touches

bool OVLadyBugScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    if (const OVCardTable::LevelRow* row = OVCardTable::levelButtonAt(p)) pressLevel(row->code);
    // A copy: a picked ladybug leaves the pool.
    std::vector<eng::Ref<eng::Sprite>> pool = ladybugPool;
    // canPickSecond is read again for each ladybug, because a pick inside this loop can shut
    // picking. A tag below kBugOver leads to no card.
    for (auto& bug : pool)
        if (canPickSecond && bug->tag() >= kBugOver && bug->boundingBox().contains(p))
            pick(bug.get());
    return true;
}

void OVLadyBugScene::pressLevel(int level) {
    levelCode = level;
    dealsWon = 0;
    eng::Audio::shared().playEffect("game8-xuanguan.mp3");
    // Whatever was coming next (a deal, the reward, a voice) gives way to the new deal.
    unscheduleAll();
    // This reaches the actions run on the scene itself; those on ladybugs and cards are stopped by
    // startDeal().
    stopAllActions();
    (this->*levelFor(level).start)();
}

void OVLadyBugScene::pick(eng::Sprite* bug) {
    eng::Audio::shared().playEffect("game8-dianji.mp3");
    int cardTag = bug->tag() - kBugOver;
    int k = wordOf(cardTag);
    if (eng::Sprite* c = card(cardTag)) {
        c->stopAllActions();
        c->run(act::scaleTo(kCardOpen, kCardOpenScale));
    }
    piaoExchange(bug);
    if (k >= 0 && k < int(wordVoices.size()))
        eng::Audio::shared().playEffect(wordVoices[size_t(k)]);

    // Both flags up means this is the first pick; two lowered flags mean a full pair and block
    // further touches. The stored value uses the word number, not the card tag, so both cards of
    // word 3 give kBugOver + 3 and compare equal.
    if (canPickFirst && canPickSecond) {
        canPickFirst = false;
        firstPick = kBugOver + k;
    } else {
        canPickSecond = false;
        secondPick = kBugOver + k;
    }
    // Once out of the pool, a ladybug can't be picked again as the second half of its own pair.
    eng::Ref<eng::Sprite> held(bug);
    auto it = std::find(ladybugPool.begin(), ladybugPool.end(), held);
    if (it != ladybugPool.end()) ladybugPool.erase(it);
    pickedBugs.push_back(held);

    if (!canPickFirst && !canPickSecond) {
        if (firstPick == secondPick)
            rightPair();
        else
            wrongPair();
        firstPick = kNoFirstPick;
        secondPick = kNoSecondPick;
    }
}

void OVLadyBugScene::rightPair() {
    ++pairsFound;
    answerRight();
    const Level& l = levelFor(levelCode);
    // The first pair goes to board 0, the second to board 1; the clamp keeps the index inside the
    // array.
    int shelf = std::clamp(pairsFound - 1, 0, int(shelfSlots.size()) - 1);
    // Run once on the scene rather than per ladybug, so two take-offs make one sound.
    run(act::sequence(act::delay(kPairShown),
                      act::call([] { eng::Audio::shared().playEffect("game1-wing.mp3"); })));
    for (auto& bug : pickedBugs) {
        bug->run(act::sequence(act::delay(kPairShown), act::call([this](eng::Node* n) {
                                   piaoFlyTo(static_cast<eng::Sprite*>(n));
                               })));
        int cardTag = bug->tag() - kBugOver;
        eng::Sprite* c = card(cardTag);
        if (!c) continue;
        // The A card closes and the B card moves to the shelf, so one card of the word stays in
        // view. The test relies on A tags lying above B tags.
        if (cardTag >= kFirstCardA) {
            c->run(act::sequence(act::delay(kPairShown), act::scaleTo(kCardShrink, 0)));
        } else {
            // The last step reopens picking 1.7 seconds after the judging, when the card has
            // settled on its board.
            c->run(act::sequence(act::delay(kPairShown),
                                 act::spawn(act::moveTo(kToShelf, shelfSlots[size_t(shelf)]),
                                            act::scaleTo(kToShelf, 1.0f)),
                                 act::scaleTo(kPulse, 1.2f), act::scaleTo(kPulse, 1.0f),
                                 act::call([this] { openAllTouch(); })));
        }
        matchedBugs.push_back(bug);
    }
    pickedBugs.clear();

    if (pairsFound < l.pairs()) {
        playTavisEffc(kVoiceRight, kVoiceDelay);
        return;
    }
    ++dealsWon;
    if (dealsWon >= l.row().dealsToWin) {
        playTavisEffc(kVoiceEnd, kVoiceDelay);
        // The touch stays on: the level buttons still start new deals.
        CollectionTime(l.brush, kRewardDelay);
    } else {
        playTavisEffc(kVoiceRight, kVoiceDelay);
        // startDeal() keeps dealsWon, so wins add up over these repeated deals; pressLevel() sets
        // it back to 0 and cancels this timer.
        auto next = l.start;
        run(act::sequence(act::delay(kNextDeal), act::call([this, next] { (this->*next)(); })));
    }
}

void OVLadyBugScene::wrongPair() {
    answerWrong();
    for (auto& bug : pickedBugs) {
        // Back in the pool at once, yet the lowered flags still block picks. The tag is kept, so
        // the ladybug hides the same card as before.
        ladybugPool.push_back(bug);
        // Closing starts at 0.9 seconds, takes 0.3 and rests for 0.5, so picking reopens at 1.7,
        // the same as after a right pair.
        bug->run(act::sequence(
            act::delay(kPairShown),
            act::call([this](eng::Node* n) { piaoWrongAction(static_cast<eng::Sprite*>(n)); }),
            act::delay(3 * kWingFrame + kClosedWait), act::call([this] { openAllTouch(); })));
        if (eng::Sprite* c = card(bug->tag() - kBugOver))
            c->run(act::sequence(act::delay(kPairShown), act::scaleTo(kCardShrink, 0)));
    }
    pickedBugs.clear();
}

// ---- ladybugs

void OVLadyBugScene::piaoExchange(eng::Sprite* sprite) {
    sprite->stopAllActions();
    sprite->run(frames(colourPattern(), {1, 2, 3}, kWingFrame));
}

// Called from inside the ladybug's own sequence in wrongPair(). Stopping the sprite's actions here
// would also end the step that reopens picking.
void OVLadyBugScene::piaoWrongAction(eng::Sprite* sprite) {
    sprite->run(frames(colourPattern(), {3, 2, 1}, kWingFrame));
}

// Wing beat and flight run side by side. The beat has no end of its own and goes on after the
// flight until startDeal() stops it.
void OVLadyBugScene::piaoFlyTo(eng::Sprite* sprite) {
    sprite->setFrame(restFrame());
    sprite->run(act::forever(frames(colourPattern(), {1, 2, 3, 4, 5, 6}, kFlyFrame)));
    sprite->run(act::moveTo(kFlight, kFlyTo));
}

// ---- the lion

void OVLadyBugScene::sayAction() {
    lion->stopAllActions();
    lion->run(act::forever(frames("say%04d.png", {1, 2, 1, 3, 4, 3, 1, 2, 5, 2, 1}, 0.2f)));
}

// Stops nothing itself, so callers clear the lion first, as exchangeAction() does; otherwise two
// loops would set frames on one sprite.
void OVLadyBugScene::waitAction() {
    lion->run(act::forever(frames("d%04d.png", {1, 2, 1, 3}, 0.4f)));
}

void OVLadyBugScene::exchangeAction() {
    lion->stopAllActions();
    waitAction();
}

void OVLadyBugScene::answerRight() {
    lion->stopAllActions();
    lion->run(act::sequence(frames("h%04d.png", {1, 2}, 0.25f, 2),
                            act::call([this] { exchangeAction(); })));
}

void OVLadyBugScene::answerWrong() {
    playTavisEffc(kVoiceWrong, kVoiceDelay);
    eng::Audio::shared().playEffect("game1-wrong.mp3");
    lion->stopAllActions();
    lion->run(frames("n%04d.png", {1, 2}, 0.2f));
    // The two frames last 2 x 0.2 = 0.4 seconds, so the lion goes back to waiting just as they
    // end.
    lion->run(act::sequence(act::delay(0.4f), act::call([this] { exchangeAction(); })));
}
