/*
 * Runs a listening game in which a figure blows bubbles through a pipe and the child touches the
 * one holding the spoken character. Each turn is one blow: the pipe rises, plain bubbles drift off
 * and burst, and two to four character bubbles fly to fixed places where their words appear. After
 * the first reading answering opens, and an answer clears the turn and schedules the next pipe and
 * blow. The six bubble and word sprites are made once and reset for every turn. An index k,
 * carried in their tags, links bubble, word and voice.
 */
#include "games/OVBubbleScene.h"

#include <algorithm>
#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "shell/OVUmeng.h"

namespace {

using Self = OVBubbleScene;
namespace act = eng::act;

// The speaker's picture lives in the big-fish atlas.
const char* const kAtlases[] = {"game6BubbleScene.plist", "jdzw_bigFishEat.plist"};

// ---- the stage, in the order it is built
struct Piece {
    const char* picture;
    bool isFile;
    eng::Vec2 position;
    int z;
    float scale;
    // Null for scenery that later code does not need to reach; such a sprite is held as a child of
    // the scene alone.
    eng::Ref<eng::Sprite> Self::*member;
};
// clang-format off
const Piece kPieces[] = {
    // picture                file   position      z   scale  member
    {"game6_bj.jpg",          true,  {512, 384},   4,  1.0f,  nullptr},
    {"game6_s65wait1.png",    false, {873, 173},   20, 1.0f,  &Self::mascot},
    {"game6_chuigun.png",     false, {735, -104},  15, 0.67f, &Self::pipe},
    {"vb.png",                false, {958, 723},   7,  1.0f,  &Self::speaker},
    {"game6_yingzi.png",      false, {849, 36},    8,  1.0f,  nullptr},
};
// clang-format on

// ---- the six characters, index k
struct Character {
    const char* bubble;
    const char* voice;
};
// Red and yellow each serve two characters, so the colour does not identify one. The index does,
// and it is also the position of the voice in wordVoices.
const Character kCharacters[Self::kCharacterCount] = {
    {"game6_hong.png", "game6-guo.mp3"},  {"game6_huang.png", "game6-ku.mp3"},
    {"game6_lv.png", "game6-san.mp3"},    {"game6_zi.png", "game6-si.mp3"},
    {"game6_huang.png", "game6-tou.mp3"}, {"game6_hong.png", "game6-xiao.mp3"},
};
constexpr int kBubbleZ = 30;
constexpr int kWordZ = 35;
const eng::Vec2 kPipeMouth{736, 155};
const eng::Vec2 kWordAway{-100, -100};
const eng::Vec2 kUnsetPlace{100, 100};

// ---- places of a turn by turn size (index N - 2)
struct Places {
    // Entry i of both lists belongs to one character. The word sits 2 left of and 4 below the end
    // of its bubble's flight, as with (348, 561) and (346, 557), so the two lists must be changed
    // together.
    std::vector<eng::Vec2> bubbles, words;
};
const Places kPlaces[] = {
    {{{348, 561}, {619, 457}}, {{346, 557}, {617, 453}}},
    {{{210, 542}, {428, 606}, {559, 402}}, {{208, 538}, {426, 602}, {557, 398}}},
    {{{176, 595}, {364, 519}, {603, 519}, {824, 597}},
     {{174, 591}, {362, 515}, {601, 515}, {822, 593}}},
};

// ---- the plain bubbles of a blow: frame and how many (1 + a coin for red and green)
const char* const kRed = "game6_hong.png";
const char* const kYellow = "game6_huang.png";
const char* const kGreen = "game6_lv.png";
const char* const kPurple = "game6_zi.png";

// ---- the figure's animations
struct Clip {
    const char* pattern;
    int first, last;
    float perFrame;
    int loops;
};
const Clip kSpeaking{"game6_s65say%d.png", 1, 11, 0.3f, 1};
const Clip kIdle{"game6_s65wait%d.png", 1, 7, 0.3f, 1};
const Clip kBlowing{"game6_%d.png", 1, 10, 0.25f, 1};
const Clip kHappy{"game6_s65happy%d.png", 1, 10, 0.1f, 2};
const Clip kSad{"game6_s65sad%d.png", 1, 4, 0.35f, 1};

// ---- timing
constexpr float kFirstPipe = 3.6f;
constexpr float kFirstBlow = 4.0f;
// Lifts the pipe from y -104 to 102. The way back uses the same vector negated, so the pipe does
// not drift over many blows.
const eng::Vec2 kPipeRise{0, 206};
constexpr float kPipeMove = 0.3f;
constexpr float kPipeStays = 3.0f;
constexpr float kChuiAfter = 1.5f;
constexpr float kBubblesAfter = 2.0f;
// A character bubble lands after 1.0 + 2.5 = 3.5 s, so its word appears one second later, and half
// a second before the first reading at 5.0 s.
constexpr float kWordShownAfter = 4.5f;
constexpr float kFirstReading = 5.0f;
constexpr float kOpenAfterReading = 0.4f;
constexpr float kVoiceRepeat = 8.0f;
constexpr float kWarningEvery = 10.0f;
// Just after the two pulses of the right word, which take 2 x 0.7 = 1.4 s; an earlier start would
// cut them off.
constexpr float kFlyAfterRight = 1.5f;
// Comes 0.3 s before the blow, the time the pipe needs to rise. The delays after a wrong answer,
// 2.4 and 2.7 s, keep the same gap.
constexpr float kPipeAfterRight = 1.7f;
constexpr float kBlowAfterRight = 2.0f;
constexpr float kPipeAfterWrong = 2.4f;
constexpr float kBlowAfterWrong = 2.7f;
// Equal to the 1.4 s that rightWordLizi spends pulsing, so the rise begins as the pulses end.
constexpr float kHintRisesAfter = 1.4f;
constexpr float kRewardDelay = 3.5f;
constexpr float kVoiceDelay = 0.5f;
constexpr int kStarMode = 900;

eng::Ref<eng::Action> animation(const Clip& c) {
    return act::animate(
        eng::Animation::fromPattern(c.pattern, c.first, c.last, c.perFrame, c.loops));
}

uint32_t rnd() {
    return eng::Random::shared().next();
}
// Yields whole numbers from 0 to range - 1; the range must not be zero, as it is the divisor.
float rnd(uint32_t range) {
    return float(rnd() % range);
}

// Part one of every bubble's flight, out of the pipe: 1 s, rotating by `spin`.
eng::Ref<eng::Action> leavePipe(float spin) {
    eng::Vec2 c1{593 + rnd(80), 20 + rnd(100)};
    eng::Vec2 c2{541 + rnd(120), 80 + rnd(100)};
    eng::Vec2 end{506 + rnd(90), 120 + rnd(100)};
    return act::sineInOut(act::spawn(act::bezierTo(1.0f, c1, c2, end), act::rotateBy(1.0f, spin)));
}

// Between 30 and 89, with the direction decided by a second draw.
float randomSpin() {
    float x = 30 + rnd(60);
    return rnd() % 2 == 1 ? -x : x;
}

// Leaves its node transparent, at scale 1.5 and 200 higher; initWordAndPaoArray undoes all of this
// before the sprite is used again.
eng::Ref<eng::Action> riseAndFade() {
    return act::spawn(act::scaleTo(1.0f, 1.5f), act::fadeOut(1.0f),
                      act::sineIn(act::moveBy(1.0f, {0, 200})));
}

}  // namespace

eng::Ref<eng::Scene> OVBubbleScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVBubbleScene> OVBubbleScene::create() {
    return eng::create<OVBubbleScene>();
}

// Empties the lists and named fields before removing the children, so that this scene holds no
// sprite when the atlases and unused textures are dropped.
OVBubbleScene::~OVBubbleScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVBubbleScene");
    freeWords.clear();
    freeBubbles.clear();
    turnWords.clear();
    turnBubbles.clear();
    for (const Piece& p : kPieces)
        if (p.member) (this->*p.member).reset();
    removeAllChildren();
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVBubbleScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVBubbleScene");
    pageBegun_ = true;
    setTouchEnabled(true);
    rightCount = 0;
    answerOpen = false;

    // Has to precede the pieces and initSprite, whose frames are looked up by name in these
    // atlases.
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
    for (const Piece& p : kPieces) {
        auto sprite =
            p.isFile ? eng::Sprite::create(p.picture) : eng::Sprite::createWithFrame(p.picture);
        // A missing picture leaves an empty stand-in, so the game still plays.
        if (!sprite) {
            eng::log("bubble game: no picture %s", p.picture);
            sprite = eng::Sprite::createEmpty();
        }
        sprite->setPosition(p.position);
        sprite->setScale(p.scale);
        add(sprite, p.z);
        if (p.member) this->*p.member = sprite;
    }
    speakingAction();

    bubbleEnds.fill(kUnsetPlace);
    wordPlaces.fill(kUnsetPlace);

    auto& audio = eng::Audio::shared();
    audio.playEffect("game2-tavi.mp3");
    audio.playMusic("game6-bgmuisc.mp3", true);

    initSprite();
    for (int tag : {kTagPauseButton, kTagStarBoard})
        if (eng::Node* n = childByTag(tag)) n->setVisible(true);
    return true;
}

// Makes the six pairs once, for the whole game. Bubbles start at scale 0 and words hidden, so
// nothing of them shows until wordPaoRunShow brings them into a turn.
void OVBubbleScene::initSprite() {
    for (int k = 0; k < kCharacterCount; ++k) {
        auto bubble = eng::Sprite::createWithFrame(kCharacters[k].bubble);
        if (!bubble) bubble = eng::Sprite::createEmpty();
        bubble->setPosition(kPipeMouth);
        bubble->setScale(0);
        add(bubble, kBubbleZ, kFirstBubbleTag + k);

        char name[32];
        // Two digits give game6_01.png for k = 0, which keeps these names apart from the blowing
        // frames such as game6_1.png.
        std::snprintf(name, sizeof name, "game6_%02d.png", k + 1);
        auto word = eng::Sprite::createWithFrame(name);
        if (!word) word = eng::Sprite::createEmpty();
        word->setPosition(kWordAway);
        word->setVisible(false);
        add(word, kWordZ, kFirstWordTag + k);

        wordVoices.emplace_back(kCharacters[k].voice);
    }
}

// Both tags contain the same k, so adding the gap between the two tag ranges leads from a bubble
// to its word.
eng::Sprite* OVBubbleScene::wordOf(const eng::Sprite* bubble) const {
    return childByTag<eng::Sprite>(bubble->tag() + (kFirstWordTag - kFirstBubbleTag));
}

// ---- the figure

void OVBubbleScene::speakingAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(animation(kSpeaking)));
    scheduleOnce(
        "paoGunComein", [this](float) { paoGunComein(); }, kFirstPipe);
    scheduleOnce(
        "cuiPaopaoAction", [this](float) { cuiPaopaoAction(); }, kFirstBlow);
}

void OVBubbleScene::waitAction() {
    mascot->stopAllActions();
    mascot->run(act::forever(animation(kIdle)));
}

void OVBubbleScene::happayAction() {
    playTavisEffc(rightCount >= kRightsToWin ? kVoiceEnd : kVoiceRight, kVoiceDelay);
    eng::Audio::shared().playEffect("game3-right.mp3");
    mascot->stopAllActions();
    mascot->run(act::sequence(animation(kHappy), act::call([this] { waitAction(); })));
}

// Does not go back to idle by itself. The next blow, 2.7 s after the answer, stops whatever the
// figure shows and takes over.
void OVBubbleScene::sadAction() {
    playTavisEffc(kVoiceWrong, kVoiceDelay);
    mascot->stopAllActions();
    mascot->run(act::sequence(animation(kSad), act::delay(0.5f)));
}

// ---- a blow

void OVBubbleScene::paoGunComein() {
    eng::Audio::shared().playEffect("game6-chui.mp3");
    pipe->run(act::sequence(act::sineIn(act::moveBy(kPipeMove, kPipeRise)), act::delay(kPipeStays),
                            act::sineIn(act::moveBy(kPipeMove, -kPipeRise))));
}

// The delays count from the start of the blowing: the sound at 1.5 s, then plain and character
// bubbles together at 2.0 s, so that they leave the pipe as one cloud.
void OVBubbleScene::cuiPaopaoAction() {
    mascot->stopAllActions();
    mascot->run(act::sequence(animation(kBlowing), act::call([this] { waitAction(); })));
    scheduleOnce(
        "playChui", [this](float) { playChui(); }, kChuiAfter);
    scheduleOnce(
        "blowBubbles",
        [this](float) {
            addRunPao();
            wordPaoRunShow();
        },
        kBubblesAfter);
}

void OVBubbleScene::playChui() {
    eng::Audio::shared().playEffect("game6-chui1.mp3");
}

// Releases four to six plain bubbles. With a = 7 and b = 4, for example, a % 2 gives two red and b
// % 2 one green, which makes five with the yellow and the purple one.
void OVBubbleScene::addRunPao() {
    uint32_t a = rnd();
    uint32_t b = rnd();
    std::vector<const char*> cloud;
    for (uint32_t i = 0; i < 1 + a % 2; ++i) cloud.push_back(kRed);
    cloud.push_back(kYellow);
    cloud.push_back(kPurple);
    for (uint32_t i = 0; i < 1 + b % 2; ++i) cloud.push_back(kGreen);
    for (const char* frame : cloud) {
        auto bubble = eng::Sprite::createWithFrame(frame);
        if (!bubble) bubble = eng::Sprite::createEmpty();
        bubble->setPosition(kPipeMouth);
        bubble->setScale(0);
        // These bubbles are not entered in turnBubbles, so touching one does not count as an
        // answer.
        add(bubble, kBubbleZ, kPlainBubbleTag);
        runPaoBezier(bubble.get());
    }
}

void OVBubbleScene::runPaoBezier(eng::Sprite* bubble) {
    float spin = randomSpin();
    auto out = leavePipe(spin);
    eng::Vec2 c1{400 + rnd(200), 500 + rnd(100)};
    eng::Vec2 c2{100 + rnd(150), 200 + rnd(200)};
    // Anywhere from 0 to 1023 across and 0 to 767 up, so plain bubbles scatter over the whole
    // stage.
    eng::Vec2 end{rnd(1024), rnd(768)};
    auto away =
        act::sineOut(act::spawn(act::bezierTo(2.5f, c1, c2, end), act::rotateBy(2.5f, spin)));
    float s = float(5 + rnd() % 6) * 0.1f;
    // Grows on the way, swells and bursts 3.6 s after it left the pipe; a burst
    // bubble has no more use on the stage.
    auto life =
        act::sequence(act::scaleTo(3.5f, s), act::scaleTo(0.1f, s + 0.2f), act::scaleTo(0, 0),
                      act::call([this] { playBaoDiaoEffc(); }), act::removeSelf());
    // Flight and growth run side by side. The flight ends at 3.5 s and the bubble removes itself
    // at 3.6 s, so the removal does not interrupt the movement.
    bubble->run(act::sequence(out, away));
    bubble->run(life);
}

// Deals a new turn. The places are filled and all six pairs reset before the draw, because the
// draw relies on full free lists and on sprites without leftover actions.
void OVBubbleScene::wordPaoRunShow() {
    eng::Audio::shared().playEffect("game6-chuipaopao.mp3");
    initPaoPaoPoint();
    initWordPoint();
    initWordAndPaoArray();

    int n = turnSize(rightCount);
    turnBubbles.clear();
    turnWords.clear();
    for (int i = 0; i < n && !freeBubbles.empty(); ++i) {
        size_t pick = rnd() % freeBubbles.size();
        eng::Ref<eng::Sprite> bubble = freeBubbles[pick];
        // Taking the bubble out of the free list keeps a character from appearing twice in one
        // turn.
        freeBubbles.erase(freeBubbles.begin() + long(pick));
        eng::Sprite* word = wordOf(bubble.get());
        auto it = std::find_if(freeWords.begin(), freeWords.end(),
                               [word](const auto& w) { return w.get() == word; });
        if (it != freeWords.end()) freeWords.erase(it);
        turnBubbles.push_back(bubble);
        // Pushed in the same pass as its bubble, so turnWords[i] and turnBubbles[i] name the same
        // character; the loops below and wrongWordAndPaoBaopo depend on that.
        turnWords.emplace_back(word);
    }
    for (size_t i = 0; i < turnWords.size(); ++i) {
        eng::Sprite* word = turnWords[i].get();
        word->setPosition(wordPlaces[i]);
        // The word is already in place but stays hidden at scale 0 until its bubble has arrived.
        word->run(act::sequence(act::delay(kWordShownAfter), act::call([](eng::Node* w) {
                                    w->setScale(1.0f);
                                    w->setVisible(true);
                                })));
        // Hands the destination to wordPaoBezier1, which reads it while building the action, so
        // the next pass may overwrite it.
        bubbleEnd = bubbleEnds[i];
        wordPaoBezier1(turnBubbles[i].get());
    }
    if (turnWords.empty()) return;
    eng::Sprite* target = turnWords[rnd() % turnWords.size()].get();
    targetWord = target->tag() - kFirstWordTag;
    // Read after the loop above has placed the words; before that the word would still stand at
    // kWordAway and the particles of a reminder would appear off the stage.
    targetPosition = target->position();
    scheduleOnce(
        "deleyPlayEffc", [this](float) { deleyPlayEffc(); }, kFirstReading);
}

void OVBubbleScene::wordPaoBezier1(eng::Sprite* bubble) {
    float spin = randomSpin();
    auto out = leavePipe(spin);
    eng::Vec2 c1{400 + rnd(200), 300 + rnd(200)};
    eng::Vec2 c2{200 + rnd(150), 200 + rnd(100)};
    auto in =
        act::sineOut(act::spawn(act::bezierTo(2.5f, c1, c2, bubbleEnd), act::rotateBy(2.5f, spin)));
    // The bubble reaches full size at 2.5 s, a second before the two-part flight ends.
    bubble->run(act::spawn(act::sequence(out, in), act::scaleTo(2.5f, 1.0f)));
}

// ---- preparing a turn

void OVBubbleScene::initPaoPaoPoint() {
    bubbleEnds.fill(kUnsetPlace);
    const auto& ends = kPlaces[turnSize(rightCount) - 2].bubbles;
    std::copy(ends.begin(), ends.end(), bubbleEnds.begin());
}

void OVBubbleScene::initWordPoint() {
    wordPlaces.fill(kUnsetPlace);
    const auto& places = kPlaces[turnSize(rightCount) - 2].words;
    std::copy(places.begin(), places.end(), wordPlaces.begin());
}

// Brings all six pairs back to their starting state, whatever the last turn did to them: risen and
// faded, burst to scale 0, or tilted and dropped. Stopping the actions comes first so that an
// unfinished one cannot change the values set after it.
void OVBubbleScene::initWordAndPaoArray() {
    freeWords.clear();
    freeBubbles.clear();
    for (int k = 0; k < kCharacterCount; ++k) {
        if (auto* word = childByTag<eng::Sprite>(kFirstWordTag + k)) {
            word->stopAllActions();
            word->setOpacity(255);
            word->setScale(0);
            word->setRotation(0);
            word->setPosition(kWordAway);
            word->setVisible(false);
            freeWords.emplace_back(word);
        }
        if (auto* bubble = childByTag<eng::Sprite>(kFirstBubbleTag + k)) {
            bubble->stopAllActions();
            bubble->setOpacity(255);
            bubble->setRotation(0);
            bubble->setScale(0);
            bubble->setPosition(kPipeMouth);
            freeBubbles.emplace_back(bubble);
        }
    }
}

// ---- the spoken character

void OVBubbleScene::deleyPlayEffc() {
    playEffc();
    scheduleOnce(
        "openSoundTouch", [this](float) { openSoundTouch(); }, kOpenAfterReading);
    restartVoiceRepeat();
    schedule(
        "giveWarning", [this](float) { giveWarning(); }, kWarningEvery);
}

void OVBubbleScene::restartVoiceRepeat() {
    schedule(
        "playEffc", [this](float) { playEffc(); }, kVoiceRepeat);
}

// Does nothing for a target outside the list of voices.
void OVBubbleScene::playEffc() {
    if (targetWord < 0 || size_t(targetWord) >= wordVoices.size()) return;
    eng::Audio::shared().playEffect(wordVoices[size_t(targetWord)]);
}

void OVBubbleScene::openSoundTouch() {
    answerOpen = true;
}

void OVBubbleScene::giveWarning() {
    rightWordLizi(childByTag<eng::Sprite>(kFirstWordTag + targetWord));
}

// Serves as reminder, praise and hint alike. The scale is put back to 1.0 because stopping an
// earlier pulse could leave the word anywhere up to 1.2.
void OVBubbleScene::rightWordLizi(eng::Sprite* word) {
    if (!word) return;
    word->stopAllActions();
    word->setScale(1.0f);
    auto pulse = act::sequence(act::call([this] { playWarningLizi(); }), act::scaleTo(0.35f, 1.2f),
                               act::scaleTo(0.35f, 1.0f));
    word->run(act::repeat(pulse, 2));
}

// Uses the place stored when the target was chosen, so the sparkle does not depend on the word
// sprite itself.
void OVBubbleScene::playWarningLizi() {
    addParticle("game2Fish.plist", targetPosition);
}

// ---- touches

bool OVBubbleScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    // Removing the timer before setting it again makes the next repeat come a full 8 s after the
    // tap, not shortly after it.
    if (answerOpen && speaker && speaker->boundingBox().contains(p)) {
        unschedule("playEffc");
        playEffc();
        restartVoiceRepeat();
    }
    for (size_t i = 0; i < turnBubbles.size(); ++i) {
        // A counted copy, because a wrong answer empties turnBubbles while this pass is still
        // running; the break below then leaves the loop before the emptied list is read again.
        eng::Ref<eng::Sprite> bubble = turnBubbles[i];
        if (!answerOpen || !bubble->boundingBox().contains(p)) continue;
        unschedule("playEffc");
        unschedule("giveWarning");
        // Closed until deleyPlayEffc opens it in the next turn, which covers the time in which the
        // right pair still stands in turnBubbles waiting to fly off.
        answerOpen = false;
        if (bubble->tag() == kFirstBubbleTag + targetWord)
            answerRight();
        else
            answerWrong();
        break;
    }
    return true;
}

// The count is raised before happayAction, which picks the closing voice by it. The next turn's
// size follows from the same value when wordPaoRunShow runs.
void OVBubbleScene::answerRight() {
    ++rightCount;
    happayAction();
    rightWordLizi(childByTag<eng::Sprite>(kFirstWordTag + targetWord));
    scheduleOnce(
        "rightWordAndPaoFly", [this](float) { rightWordAndPaoFly(); }, kFlyAfterRight);
    scheduleOnce(
        "paoGunComein", [this](float) { paoGunComein(); }, kPipeAfterRight);
    scheduleOnce(
        "cuiPaopaoAction", [this](float) { cuiPaopaoAction(); }, kBlowAfterRight);
    showXingXing(rightCount, kStarMode);
    if (rightCount >= kRightsToWin) {
        setTouchEnabled(false);
        // Takes back the two timers set just above, so no new blow follows the last answer.
        // rightWordAndPaoFly is left in place and still clears the final turn.
        unschedule("cuiPaopaoAction");
        unschedule("paoGunComein");
        CollectionTime(kBrush, kRewardDelay);
    }
}

// The count does not change, so the next blow deals a turn of the same size with a fresh draw.
void OVBubbleScene::answerWrong() {
    sadAction();
    wrongWordAndPaoBaopo();
    scheduleOnce(
        "paoGunComein", [this](float) { paoGunComein(); }, kPipeAfterWrong);
    scheduleOnce(
        "cuiPaopaoAction", [this](float) { cuiPaopaoAction(); }, kBlowAfterWrong);
}

// ---- the end of a turn

void OVBubbleScene::rightWordAndPaoFly() {
    for (auto* list : {&turnBubbles, &turnWords})
        for (auto& n : *list) {
            n->stopAllActions();
            n->run(riseAndFade());
        }
    turnBubbles.clear();
    turnWords.clear();
}

// Splits the turn: the right pair pulses as a hint and then rises, while every other bubble bursts
// and its word tumbles down.
void OVBubbleScene::wrongWordAndPaoBaopo() {
    for (size_t i = 0; i < turnBubbles.size(); ++i) {
        eng::Sprite* bubble = turnBubbles[i].get();
        eng::Sprite* word = i < turnWords.size() ? turnWords[i].get() : nullptr;
        if (bubble->tag() == kFirstBubbleTag + targetWord) {
            // The hint: the right one pulses, then rises out of reach.
            rightWordLizi(word);
            bubble->stopAllActions();
            bubble->run(act::sequence(act::delay(kHintRisesAfter), riseAndFade()));
            // Has to come after rightWordLizi, which stops all actions of the word and would
            // cancel this rise.
            if (word) word->run(act::sequence(act::delay(kHintRisesAfter), riseAndFade()));
            continue;
        }
        bubble->stopAllActions();
        bubble->run(act::sequence(act::scaleTo(0.2f, 1.2f),
                                  act::call([this] { playBaoDiaoEffc(); }), act::scaleTo(0, 0)));
        if (word) {
            // A tilt of 50 to 79 to either side, so the falling words do not turn in unison.
            float tilt = 50 + rnd(30);
            if (rnd() % 2 == 1) tilt = -tilt;
            word->stopAllActions();
            // The 0.2 s delay is the time its bubble takes to swell, so the word starts to fall at
            // the burst.
            word->run(act::sequence(act::delay(0.2f),
                                    act::spawn(act::rotateBy(1.0f, tilt), act::fadeOut(1.0f),
                                               act::sineIn(act::moveBy(1.0f, {0, -50})))));
        }
    }
    turnBubbles.clear();
    turnWords.clear();
}

void OVBubbleScene::playBaoDiaoEffc() {
    eng::Audio::shared().playEffect("game6-podiao.mp3");
}
