/*
 * Runs an underwater listening game as a chain of named timers and sprite actions. init builds the
 * stage and two pools, and a timer then brings in the first fish; showWord lays out the boards,
 * picks the spoken one and opens answering. A touch on a board closes answering, starts the
 * reactions, schedules the next turn and hands fish and boards back to their pools while they are
 * still moving. A sprite drawn again is therefore stopped and repositioned first. Tags tie a
 * sprite to its frames and voice, and rightCount drives turn size, timing and the growth of the
 * big fish.
 */
#include "games/OVBigFishEatScene.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVBigFishEatScene;
namespace act = eng::act;

constexpr const char* kAtlas = "jdzw_bigFishEat.plist";

// ---- the stage, in the order it is built
struct Piece {
    const char* picture;
    // True loads a picture file of its own; false looks the name up among the atlas frames, so
    // such a piece can be placed only after addAtlas.
    bool isFile;
    eng::Vec2 position;
    int z;
    float scale;
    bool hidden;
    // The scene field that receives the sprite, so one loop can build the stage and also fill the
    // references that later actions use.
    eng::Ref<eng::Sprite> Self::*member;
};
// clang-format off
const Piece kBackgrounds[] = {
    // picture           file  position      z  scale hidden member
    {"game2_bg1.jpg",    true, {512, 384},   5, 1,    false, &Self::backgroundA},
    {"game2_bg.jpg",     true, {-512, 384},  5, 1,    false, &Self::backgroundB},
};
const Piece kLion =
    {"game2_waitlion1.png", false, {900, 92}, 10, 0.55f, false, &Self::lion};
const Piece kCreatures[] = {
    {"game2pao0001.png", false, {-100, -100}, 10, 1,   true,  &Self::spitBubble},
    {"vb.png",           false, {958, 723},   7,  1,   false, &Self::voiceButton},
    {"bfish0001.png",    false, {1302, 601},  35, 0.6f, false, &Self::bigFish},
};
// clang-format on

const char* const kWordVoices[] = {"game2-qing.mp3", "game2-wa.mp3",  "game2-niu.mp3",
                                   "game2-niao.mp3", "game2-gui.mp3", "game2-jing.mp3",
                                   "game2-hai.mp3",  "game2-xiao.mp3"};

constexpr int kBubbleZ = 10;
constexpr int kFishZ = 30;
// Beyond the right edge of the picture, where the fish wait unseen until a turn draws them.
const eng::Vec2 kFishAway{1224, 0};
// Above the small fish at 30 and the big fish at 35, so a board stays readable over whatever swims
// behind it.
constexpr int kBoardZ = 45;
const eng::Vec2 kBoardAway{-100, -100};

struct Weed {
    eng::Vec2 position;
    float scale;
};
const Weed kWeeds[] = {{{93, 62}, 1}, {{282, 62}, 1}, {{487, 45}, 0.8f}, {{695, 62}, 1.1f}};
constexpr int kWeedZ = 19;

// ---- slots of a turn: fish start (first layout, later turns), board
struct Slot {
    eng::Vec2 firstStart;
    eng::Vec2 laterStart;
    // Boards 0 and 1 are crossed with the fish of the same index: fish 0 stops at (194, 349), next
    // to board 1 at (207, 348), and fish 1 stops at (271, 568), next to board 0 at (285, 564). An
    // equal index therefore does not mean that a fish carries that board.
    eng::Vec2 board;
};
// clang-format off
const Slot kSlots[] = {
    // first layout   later turns     board
    {{1114, 349},     {-407, 349},    {285, 564}},
    {{1191, 568},     {-330, 568},    {207, 348}},
    {{0, 0},          {-200, 212},    {414, 212}},
    {{0, 0},          {-182, 439},    {433, 439}},
};
// clang-format on
const eng::Vec2 kFirstSwim{-920, 0};
// Both swims end at the same spots: slot 0 reaches x 194 as 1114 - 920 and as -407 + 601. A start
// and its distance must change together, or the fish stop away from the boards.
const eng::Vec2 kLaterSwim{601, 0};
const eng::Vec2 kSwimAway{-500, 0};

// ---- the big fish
const eng::Vec2 kBigFishHome{761, 429};
const eng::Vec2 kEatenBoard{761, 450};  // where the right board goes to be eaten
// The big fish halts this far to the right of its prey; for prey at x 194 it swims to 324.
constexpr float kEatReach = 130;
// The pulse after a meal, by the count of right answers: wide, high, back to.
struct Pulse {
    int upTo;
    // Must equal the size the big fish already has at that count, or the pulse would leave it
    // larger or smaller than before.
    float wide, high, base;
};
const Pulse kPulses[] = {{3, 0.6f, 0.65f, 0.6f}, {6, 0.75f, 0.8f, 0.75f}, {10, 0.9f, 0.95f, 0.9f}};
// The big fish grows when it swims home after these counts.
struct Growth {
    int at;
    float scale;
};
// Each scale here is the base of the next pulse row. The third answer pulses back to 0.6, then the
// swim home grows the fish to 0.75, which is where the pulses of answers 4 to 6 return.
const Growth kGrowth[] = {{3, 0.75f}, {6, 0.9f}};
// The spit bubble rises along a curve to a fixed point at the left edge.
const eng::Vec2 kSpitControl1{47, 405};
const eng::Vec2 kSpitControl2{17, 510};
const eng::Vec2 kSpitEnd{-20, 615};
const eng::Vec2 kSpitParked{533, 423};

constexpr float kVoiceRepeat = 8;
constexpr float kReminderEvery = 10;
constexpr int kStarMode = OVMainBaseScene::kSlowStarMode;
constexpr float kEndDelay = 5.0f;

// A frame of the atlas, or an empty stand-in so the game still plays.
eng::Ref<eng::Sprite> frameSprite(const std::string& name) {
    auto s = eng::Sprite::createWithFrame(name);
    return s ? s : eng::Sprite::createEmpty();
}

// Two pulses to `big` and back to 1.0: how a board shows itself.
eng::Ref<eng::Action> flash() {
    // Lasts 4 x 0.45 = 1.8 s; the delays of a wrong answer are set to the same length.
    return act::repeat(act::sequence(act::scaleTo(0.45f, 1.3f), act::scaleTo(0.45f, 1.0f)), 2);
}

// Fish i owns frames 2i + 1 and 2i + 2: fish 0 uses sfish0001 and sfish0002, fish 4 uses sfish0009
// and sfish0010.
constexpr const char* kFishPattern = "sfish%04d.png";

}  // namespace

eng::Ref<eng::Scene> OVBigFishEatScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVBigFishEatScene> OVBigFishEatScene::create() {
    return eng::create<OVBigFishEatScene>();
}

// Lets go of the sprites before the atlas and the textures, because purgeUnused can free only what
// nothing refers to any more. The page view is ended just when init got far enough to begin it.
OVBigFishEatScene::~OVBigFishEatScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVBigFishEatScene");
    fishPool.clear();
    turnFish.clear();
    boardPool.clear();
    turnBoards.clear();
    for (auto m : {&Self::bigFish, &Self::spitBubble, &Self::voiceButton, &Self::lion,
                   &Self::backgroundA, &Self::backgroundB})
        (this->*m).reset();
    removeAllChildren();
    eng::SpriteFrameCache::shared().removeAtlas(kAtlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVBigFishEatScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVBigFishEatScene");
    pageBegun_ = true;
    setTouchEnabled(true);

    rightCount = 0;
    answerOpen = false;
    lastRight = true;
    targetWord = -1;

    auto place = [this](const Piece& p) {
        auto sprite =
            p.isFile ? eng::Sprite::create(p.picture) : eng::Sprite::createWithFrame(p.picture);
        if (!sprite) sprite = eng::Sprite::createEmpty();
        sprite->setPosition(p.position);
        sprite->setScale(p.scale);
        sprite->setVisible(!p.hidden);
        add(sprite, p.z);
        this->*p.member = sprite;
    };
    for (const Piece& p : kBackgrounds) place(p);
    // The backgrounds are files and need no atlas; the lion and everything placed after it are
    // frames from this one.
    eng::SpriteFrameCache::shared().addAtlas(kAtlas);
    place(kLion);
    taviWaitAction();
    auto& random = eng::Random::shared();
    for (int i = 0; i < kBubbleCount; ++i) {
        auto bubble = frameSprite("game2paopao.png");
        float x = float(50 + random.next() % 900);
        // The cast to int comes before the subtraction so that the result can be negative: y lies
        // between -80 and -31, below the screen.
        float y = float(int(random.next() % 50) - 80);
        bubble->setPosition(x, y);
        add(bubble, kBubbleZ, kFirstBubbleTag + i);
    }
    for (const Piece& p : kCreatures) place(p);
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    initSmallFish();
    initZiban();

    // The two pictures stay 1024 apart. After this first leg A stands at 1536 and wraps to -512
    // while B fills the screen at 512; the legs that follow take 20 s, half the speed.
    for (eng::Sprite* bg : {backgroundA.get(), backgroundB.get()})
        bg->run(act::sequence(act::moveBy(10.0f, {1024, 0}), act::call([this](eng::Node* n) {
                                  actionFinishedWithSprite(static_cast<eng::Sprite*>(n));
                              })));
    paopaoAction();
    schedule(
        "paopaoAction", [this](float) { paopaoAction(); }, 11.0f);
    addWaterGrass();

    for (int tag : {kTagPauseButton, kTagStarBoard})
        if (eng::Node* n = childByTag(tag)) n->setVisible(true);
    auto& audio = eng::Audio::shared();
    audio.playEffect("game2-tavi.mp3");
    audio.playMusic("game2-beijingyin.mp3", true);
    // Starts the first turn; each later one is scheduled by nextTurn from an answer.
    scheduleOnce(
        "showFish", [this](float) { showTwoFish(); }, 3.0f);
    return true;
}

// The tag stays with a fish as it moves between pool and turn, so the action methods can find both
// the sprite and its frames from the tag alone.
void OVBigFishEatScene::initSmallFish() {
    fishPool.clear();
    for (int i = 0; i < kFishCount; ++i) {
        auto fish = frameSprite(eng::frameNames(kFishPattern, {2 * i + 1}).front());
        fish->setPosition(kFishAway);
        add(fish, kFishZ, kFirstFishTag + i);
        fishPool.push_back(fish);
    }
}

// Board k shows frame word k + 1, carries tag 30 + k and is spoken by wordVoices[k]. These three
// numberings must stay in step, or the voice would name another board.
void OVBigFishEatScene::initZiban() {
    boardPool.clear();
    for (int k = 0; k < kBoardCount; ++k) {
        auto b = frameSprite(eng::frameNames("word%04d.png", {k + 1}).front());
        b->setPosition(kBoardAway);
        add(b, kBoardZ, kFirstBoardTag + k);
        boardPool.push_back(b);
    }
}

eng::Sprite* OVBigFishEatScene::board(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

// ---- the water

void OVBigFishEatScene::actionFinishedWithSprite(eng::Sprite* sprite) {
    // Whichever picture has scrolled off the right edge comes round to the left.
    if (std::lround(sprite->position().x) >= 1536) sprite->setPosition(-512, sprite->position().y);
    // The end of this leg calls the method again, which keeps the water scrolling. The test above
    // rounds the position because summed steps may stop a hair short of 1536, and a missed wrap
    // would let the picture drift away for good.
    sprite->run(act::sequence(act::moveBy(20.0f, {1024, 0}), act::call([this](eng::Node* n) {
                                  actionFinishedWithSprite(static_cast<eng::Sprite*>(n));
                              })));
}

// A bubble waits 1 to 3 s and rises for 5 to 7 s, so it is done after 10 s at the latest, before
// the 11 s timer starts the next round. Longer values would put two rises on one bubble at once.
// The closing place() sets the start for that next round.
void OVBigFishEatScene::paopaoAction() {
    auto& random = eng::Random::shared();
    for (int tag = kFirstBubbleTag; tag < kFirstBubbleTag + kBubbleCount; ++tag) {
        eng::Node* bubble = childByTag(tag);
        if (!bubble) continue;
        bubble->setScale(0.4f + float(random.next() % 4) / 10);
        float wait = float(1 + random.next() % 3);
        float rise = float(5 + random.next() % 3);
        float height = float(500 + random.next() % 100);
        float x = float(50 + random.next() % 900);
        float y = float(int(random.next() % 50) - 80);
        bubble->run(act::sequence(act::show(), act::delay(wait), act::moveBy(rise, {0, height}),
                                  act::hide(), act::place({x, y})));
    }
}

void OVBigFishEatScene::addWaterGrass() {
    for (size_t i = 0; i < std::size(kWeeds); ++i) {
        auto weed = frameSprite("shuicao0001.png");
        weed->setPosition(kWeeds[i].position);
        weed->setScale(kWeeds[i].scale);
        add(weed, kWeedZ, kFirstWeedTag + int(i));
        waterAction(weed.get());
    }
}

void OVBigFishEatScene::waterAction(eng::Sprite* sprite) {
    // Gives 0.3 to 0.7 s a frame, drawn per plant, so the weeds do not all sway in step.
    float perFrame = 0.1f * float(3 + eng::Random::shared().next() % 5);
    sprite->run(act::forever(frames("shuicao%04d.png", {1, 2, 3, 4, 5}, perFrame)));
}

// Fires from a timer after endTurn has emptied the turn's lists, so it relies on lastRight and
// hintPosition, both saved when the answer was judged.
void OVBigFishEatScene::playLizi() {
    addParticle("game2Fish.plist", lastRight ? kEatenBoard : hintPosition);
}

// ---- turns

void OVBigFishEatScene::showTwoFish() {
    showFish(2);
}
void OVBigFishEatScene::showThreeFish() {
    showFish(3);
}
void OVBigFishEatScene::showFourFish() {
    showFish(4);
}

// Draws up to n fish at random, sets them swimming and times the boards to follow. A count of zero
// also holds when the first turn was answered wrongly, so the retry uses the first layout and
// calls bigFishAction again.
void OVBigFishEatScene::showFish(int n) {
    bool first = rightCount == 0;
    if (first) bigFishAction();
    // On the first layout the boards appear just as the 3.0 s swim ends.
    float ask = first ? 3.0f : n == 4 ? 3.8f : 3.5f;
    scheduleOnce(
        "showWord", [this](float) { showWord(); }, ask);
    auto& random = eng::Random::shared();
    for (int slot = 0; slot < n && !fishPool.empty(); ++slot) {
        size_t pick = random.next() % fishPool.size();
        // This counted reference keeps the fish usable after its pool entry is erased; the erase
        // stops the same fish from being drawn twice in a turn.
        eng::Ref<eng::Sprite> fish = fishPool[pick];
        // Has to come before smallFishAction, whose swim is relative to where the fish stands.
        fish->setPosition(first ? kSlots[slot].firstStart : kSlots[slot].laterStart);
        fish->setScale(1.0f);
        smallFishAction(fish->tag());
        turnFish.push_back(fish);
        fishPool.erase(fishPool.begin() + long(pick));
    }
}

// Stops old actions first because endTurn frees fish at once: one may be drawn again while its
// swim away or its shrinking is still under way.
void OVBigFishEatScene::smallFishAction(int tag) {
    auto* fish = childByTag<eng::Sprite>(tag);
    if (!fish) return;
    fish->stopAllActions();
    fish->setVisible(true);
    if (rightCount == 0) {
        fish->run(act::sineIn(act::moveBy(3.0f, kFirstSwim)));
    } else {
        // The swim is slower at the two counts at which the big fish grows.
        float time = rightCount == 3 || rightCount == 6 ? 4.0f : 2.5f;
        fish->run(act::sineOut(act::moveBy(time, kLaterSwim)));
    }
    int i = tag - kFirstFishTag;
    // Runs beside the swim and outlasts it, so a fish that has arrived keeps moving in place.
    fish->run(act::forever(frames(kFishPattern, {2 * i + 1, 2 * i + 2}, 0.2f)));
}

// Sends off a fish that is not eaten. The 1.8 s pause matches the flash of the right board after a
// wrong answer; a fish at x 194 then ends at -306, past the left edge.
void OVBigFishEatScene::wrongFishAction(int tag) {
    auto* fish = childByTag<eng::Sprite>(tag);
    if (!fish) return;
    fish->stopAllActions();
    int i = tag - kFirstFishTag;
    fish->run(act::sequence(act::delay(1.8f),
                            act::spawn(frames(kFishPattern, {2 * i + 1, 2 * i + 2}, 0.2f, 10),
                                       act::sineIn(act::moveBy(1.5f, kSwimAway)))));
}

// Opens answering and lays out one board per fish of the turn, drawn from the pool without
// repeats. The target is picked from the boards on show, so the spoken character can be found on
// the screen.
void OVBigFishEatScene::showWord() {
    openSoundTouch();
    schedule(
        "rightIsWarning", [this](float) { rightIsWarning(); }, kReminderEvery);
    auto& random = eng::Random::shared();
    int n = int(turnFish.size());
    for (int slot = 0; slot < n && !boardPool.empty(); ++slot) {
        size_t pick = random.next() % boardPool.size();
        eng::Ref<eng::Sprite> b = boardPool[pick];
        b->stopAllActions();  // a hide still pending from the last turn
        b->setPosition(kSlots[slot].board);
        b->setScale(1.0f);
        b->setVisible(true);
        turnBoards.push_back(b);
        boardPool.erase(boardPool.begin() + long(pick));
    }
    if (turnBoards.empty()) {
        eng::log("big fish: no boards for this turn");
        return;
    }
    // Tag 33, for example, gives 3, which selects the fourth entry of wordVoices.
    targetWord = turnBoards[random.next() % turnBoards.size()]->tag() - kFirstBoardTag;
    startVoice();
}

void OVBigFishEatScene::openSoundTouch() {
    answerOpen = true;
}

void OVBigFishEatScene::startVoice() {
    playEffect();
    schedule(
        "playEffect", [this](float) { playEffect(); }, kVoiceRepeat);
}

// Stays silent while targetWord is -1, its value until the first boards are laid out.
void OVBigFishEatScene::playEffect() {
    if (targetWord < 0 || targetWord >= int(wordVoices.size())) return;
    eng::Audio::shared().playEffect(wordVoices[size_t(targetWord)]);
}

// The second sound comes at 0.8 s, close to the second pulse of the board at 0.9 s.
void OVBigFishEatScene::flashRightBoard() {
    if (eng::Sprite* b = board(kFirstBoardTag + targetWord)) b->run(flash());
    playShanDongEff();
    scheduleOnce(
        "playShanDongEff", [this](float) { playShanDongEff(); }, 0.8f);
}

void OVBigFishEatScene::rightIsWarning() {
    if (targetWord == -1) return;
    flashRightBoard();
}

// ---- touches

bool OVBigFishEatScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    // A copy: judging empties the turn's lists.
    auto boards = turnBoards;
    for (auto& b : boards) {
        // The first hit clears answerOpen, so the boards still to be visited are skipped and one
        // touch cannot be judged twice where boards overlap.
        if (!answerOpen || !b->boundingBox().contains(p)) continue;
        unschedule("rightIsWarning");
        answerOpen = false;
        // A reminder's pulse would fight the answer's own animations.
        for (auto& other : turnBoards) {
            other->stopAllActions();
            other->setScale(1.0f);
        }
        if (b->tag() == targetWord + kFirstBoardTag)
            answerRight(b.get(), p);
        else
            answerWrong();
    }
    // A board hit has already cleared answerOpen, so this runs only when the touch chose no board.
    // Restarting the timer puts the next repeat 8 s after the tap.
    if (answerOpen && voiceButton->boundingBox().contains(p)) {
        unschedule("playEffect");
        startVoice();
    }
    // Reached in the same touch that gives the tenth right answer; switching touches off keeps the
    // reward from being asked for again.
    if (rightCount == kAnswersToWin) {
        CollectionTime(kBrush, kEndDelay);
        setTouchEnabled(false);
    }
    return true;
}

void OVBigFishEatScene::onTouchMoved(const eng::Touch&) {}

void OVBigFishEatScene::onTouchEnded(const eng::Touch&) {
    if (rightCount >= kAnswersToWin) unschedule("rightIsWarning");
}

// The count goes up first because the lion's voice, the stars and the size of the next turn read
// the new value. endTurn comes last because the loops before it walk turnFish and turnBoards.
void OVBigFishEatScene::answerRight(eng::Sprite* touched, eng::Vec2 touch) {
    ++rightCount;
    lastRight = true;
    taviYesAction();

    // The fish under the board is eaten; the board lies inside it.
    eng::Sprite* eaten = nullptr;
    for (auto& f : turnFish)
        if (!eaten && f->boundingBox().contains(touch)) eaten = f.get();
    if (!eaten && !turnFish.empty()) {
        // The touch may land on a part of the board that no fish covers. The fish nearest to the
        // board is then taken as its carrier; the slot index would pick the wrong one for slots 0
        // and 1.
        auto nearest = std::min_element(turnFish.begin(), turnFish.end(), [&](auto& a, auto& b) {
            return a->position().distance(touched->position()) <
                   b->position().distance(touched->position());
        });
        eaten = nearest->get();
    }
    for (auto& f : turnFish) {
        if (f.get() == eaten) {
            // Saved here because turnFish is empty by the time the big fish sets out.
            eatPosition = f->position();
            // The big fish leaves at 2.4 s, arrives at 2.8 s and shows two bite frames of 0.15 s
            // until 3.1 s. The prey moves towards it and shrinks from 2.9 to 3.1 s, inside that
            // bite.
            f->run(act::sequence(act::delay(2.9f),
                                 act::spawn(act::moveBy(0.2f, {80, 0}), act::scaleTo(0.2f, 0))));
            scheduleOnce(
                "bigFishEatsmallAction", [this](float) { bigFishEatsmallAction(); }, 2.4f);
        } else {
            wrongFishAction(f->tag());
        }
    }

    touched->run(act::sequence(act::delay(0.3f), act::call([this](eng::Node* n) {
                                   smalFishResetPositon(static_cast<eng::Sprite*>(n));
                               })));
    showXingXing(rightCount, kStarMode);
    nextTurn();
    for (auto& b : turnBoards)
        if (b.get() != touched) b->run(act::sequence(act::delay(0.5f), act::hide()));
    endTurn();
}

// rightCount stays as it is, so the next turn has the same size. The right board hides when its
// 1.8 s flash ends and the loop below hides every board after the same 1.8 s, so they vanish
// together.
void OVBigFishEatScene::answerWrong() {
    lastRight = false;
    if (eng::Sprite* right = board(kFirstBoardTag + targetWord)) {
        right->run(act::sequence(flash(), act::hide()));
        hintPosition = right->position();
    }
    schedule(
        "playLizi", [this](float) { playLizi(); }, 0.6f, 2);
    taviNoAction();
    playShanDongEff();
    scheduleOnce(
        "playShanDongEff", [this](float) { playShanDongEff(); }, 0.8f);
    for (auto& b : turnBoards) b->run(act::sequence(act::delay(1.8f), act::hide()));
    for (auto& f : turnFish) wrongFishAction(f->tag());
    nextTurn();
    endTurn();
}

// The next turn by the count of right answers; none once the game is won.
void OVBigFishEatScene::nextTurn() {
    if (rightCount >= kAnswersToWin) return;
    int n = turnSize(rightCount);
    // Any size other than two or three falls through to four fish.
    void (Self::*show)() = n == 2   ? &Self::showTwoFish
                           : n == 3 ? &Self::showThreeFish
                                    : &Self::showFourFish;
    scheduleOnce(
        "showFish", [this, show](float) { (this->*show)(); }, n == 2 ? 3.0f : 3.5f);
}

// Gives the sprites back while their reactions still play, which leaves the full pools to the next
// draw. It must follow the loops that start those reactions, since they find their sprites through
// the turn's lists.
void OVBigFishEatScene::endTurn() {
    unschedule("playEffect");
    for (auto& f : turnFish) fishPool.push_back(f);
    for (auto& b : turnBoards) boardPool.push_back(b);
    turnFish.clear();
    turnBoards.clear();
}

// ---- the big fish

void OVBigFishEatScene::smalFishResetPositon(eng::Sprite* sprite) {
    schedule(
        "playLizi", [this](float) { playLizi(); }, 0.6f, 2);
    // The 0.3 s flight and 1.8 s of pulses, after the 0.3 s wait in answerRight, add up to 2.4 s:
    // the board hides as the big fish sets out. The scaleTo of zero length jumps to 1.3, the size
    // between pulses.
    sprite->run(act::sequence(
        act::sineIn(act::moveTo(0.3f, kEatenBoard)), act::scaleTo(0, 1.3f),
        act::repeat(act::sequence(act::scaleTo(0.45f, 1.6f), act::scaleTo(0.45f, 1.3f)), 2),
        act::hide()));
}

// Ends the endless idle loop and any swim home, which would otherwise pull against the swim to the
// prey.
void OVBigFishEatScene::bigFishEatsmallAction() {
    bigFish->stopAllActions();
    eng::Vec2 to{eatPosition.x + kEatReach, eatPosition.y};
    bigFish->run(act::sequence(act::sineOut(act::moveTo(0.4f, to)),
                               frames("bfish%04d.png", {3, 4}, 0.15f),
                               act::call([this] { setFirstFrame(); })));
}

void OVBigFishEatScene::setFirstFrame() {
    bigFish->setFrame("bfish0001.png");
    for (const Pulse& p : kPulses) {
        // The first row that reaches the count applies: 5 right answers skip the row for 3 and
        // take the one for 6.
        if (rightCount > p.upTo) continue;
        bigFish->run(act::sequence(act::scaleTo(0.2f, p.wide, p.high), act::scaleTo(0.2f, p.base)));
        break;
    }
    // The pulse lasts 0.2 + 0.2 s. bigFishAction stops every action of the fish, so calling it
    // sooner would cut the pulse off at a scale in between.
    scheduleOnce(
        "bigFishAction", [this](float) { bigFishAction(); }, 0.4f);
    eng::Audio::shared().playEffect("game2-dage.mp3");
    spitBubble->stopAllActions();
    spitBubble->setPosition(eatPosition);
    spitBubble->setVisible(true);
    spitBubble->run(act::sequence(
        act::bezierTo(0.6f, kSpitControl1, kSpitControl2, kSpitEnd), act::hide(),
        act::call([this](eng::Node* n) { reSetPaoPositon(static_cast<eng::Sprite*>(n)); })));
}

void OVBigFishEatScene::reSetPaoPositon(eng::Sprite* sprite) {
    sprite->setPosition(kSpitParked);
}

void OVBigFishEatScene::bigFishAction() {
    bigFish->stopAllActions();
    for (const Growth& g : kGrowth) {
        if (rightCount != g.at) continue;
        // Growth runs from 1.0 to 1.2 s and so ends together with the swim home. At counts 3 and 6
        // this method is reached only after a meal, so a wrong answer there does not repeat the
        // growth.
        bigFish->run(act::sequence(act::delay(1.0f), act::scaleTo(0.2f, g.scale)));
        scheduleOnce(
            "playChangeBigEFFCT", [this](float) { playChangeBigEFFCT(); }, 1.0f);
    }
    bigFish->run(act::forever(frames("bfish%04d.png", {1, 2}, 0.3f)));
    bigFish->run(act::sineIn(act::moveTo(rightCount == 0 ? 3.0f : 1.2f, kBigFishHome)));
}

// ---- the lion and sounds

void OVBigFishEatScene::taviWaitAction() {
    lion->run(act::forever(frames("game2_waitlion%d.png", {1, 2}, 0.25f)));
}

void OVBigFishEatScene::taviChangeAction() {
    lion->stopAllActions();
    taviWaitAction();
}

// Expects rightCount to be raised already, so that the tenth answer gets the closing voice.
void OVBigFishEatScene::taviYesAction() {
    lion->stopAllActions();
    eng::Audio::shared().playEffect("game2-right.mp3");
    if (rightCount == kAnswersToWin)
        playTavisEffc(kVoiceEnd, 0.3f);
    else
        playTavisEffc(kVoiceRight, 0.5f);
    lion->run(act::sequence(frames("game2_yeslion%d.png", {1, 2, 3}, 0.25f, 2),
                            act::call([this] { taviChangeAction(); })));
}

void OVBigFishEatScene::taviNoAction() {
    lion->stopAllActions();
    eng::Audio::shared().playEffect("game2-wrong.mp3");
    playTavisEffc(kVoiceWrong, 0.5f);
    lion->run(act::sequence(frames("game2_nolion%d.png", {1, 2, 3, 4, 5}, 0.15f),
                            act::call([this] { taviChangeAction(); })));
}

void OVBigFishEatScene::playShanDongEff() {
    eng::Audio::shared().playEffect("game2-shandong.mp3");
}

void OVBigFishEatScene::playChangeBigEFFCT() {
    eng::Audio::shared().playEffect("game2-bianda.mp3");
}
