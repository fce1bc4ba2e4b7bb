/*
 * Runs a drag game of two-character words: one character hangs on a cloud, and its partner has to
 * be carried from the grass to the other cloud. setFrameShow opens a turn with timers that raise
 * the frames and call showWords, which picks the target and lays out the choices; a drop goes to
 * judge, which plays the answer and schedules the next setFrameShow. rightCount sets the turn size
 * and ends the game, lastRight chooses the cloud scene and the pace of the next turn. The steps
 * are tied mainly by their delays, so a changed one has to be checked against the others.
 */
#include "games/OVGame4CloudScene.h"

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

using Self = OVGame4CloudScene;
namespace act = eng::act;

const char* const kAtlases[] = {"game4CloudScene.plist", "game1LadyBugImage.plist"};

// ---- the sky and the ground
struct Piece {
    const char* picture;
    bool isFile;
    eng::Vec2 position;
    int z;
    int tag;
    bool hidden;
    eng::Ref<eng::Sprite> Self::*member;
};
constexpr int kNoTag = eng::Node::kNoTag;
// clang-format off
// Built before the clouds enter.
const Piece kBackPieces[] = {
    // picture               file   position     z    tag                  hidden member
    {"game4bg.jpg",          true,  {512, 384},  4,   kNoTag,              false, nullptr},
    {"game4bird0003.png",    false, {952, 497},  10,  kNoTag,              false, &Self::bird},
    {"d0001.png",            false, {910, 161},  20,  kNoTag,              false, &Self::lion},
    {"game4bird0004.png",    false, {952, 497},  10,  Self::kTagBirdFlash, true,  &Self::birdFlash},
};
// Built after them.
const Piece kFrontPieces[] = {
    {"game4_yun.png",        false, {493, 500},  15,  kNoTag,              true,  &Self::rainCloud},
    {"game4_yu1.png",        false, {519, 329},  15,  kNoTag,              true,  &Self::rain},
    {"game4word.png",        false, {262, 481},  120, kNoTag,              true,  &Self::leftBoard},
    {"game4word.png",        false, {714, 481},  120, kNoTag,              true,  &Self::rightBoard},
    {"game4grass.png",       false, {501, 86},   20,  kNoTag,              false, &Self::grass},
};

struct Flower {
    eng::Vec2 position;
    float rotation;
    float scale;
};
const Flower kFlowers[] = {
    {{645, 226}, -20, 1.0f},
    {{519, 157}, -14, 0.7f},
    {{419, 222}, -13, 0.8f},
};

// The pictures the clouds flash through when they meet (right) or puff away
// (wrong); tag 90 + row.
struct JumpPicture {
    const char* frame;
    eng::Vec2 position;
    float rotation;
    float scale;
    int z;
};
// The row order is part of the data: row i gets tag 90 + i, even rows are the left side and odd
// rows the right, and kMeetFlashes, kPuffTag and kFadeTag find their pictures by these tags.
const JumpPicture kJumps[] = {
    // frame                   position     rot   scale  z
    {"yunJump1-L-0.37.png",    {150, 470},   35,  0.93f, 60},
    {"yunJump1-R-0.37.png",    {804, 470},  -35,  0.93f, 60},
    {"yunJump1-L-0.37.png",    {101, 444},    0,  1.0f,  50},
    {"yunJump1-R-0.37.png",    {858, 444},    0,  1.0f,  50},
    {"yunJump1-L-0.37.png",    {196, 507},   25,  1.1f,  60},
    {"yunJump1-R-0.37.png",    {753, 507},  -25,  1.1f,  60},
    {"yunJump2-L-0.25.png",    {372, 526},    0,  1.0f,  60},
    {"yunJump2-R-0.25.png",    {611, 526},    0,  1.0f,  60},
    {"yunJump3-0.125.png",     {182, 483},    0,  1.0f,  60},
    {"yunJump3-0.125.png",     {775, 483},    0,  1.0f,  60},
    {"yunJump4-0.083.png",     {182, 483},    0,  1.0f,  60},
    {"yunJump4-0.083.png",     {775, 483},    0,  1.0f,  60},
};
// The meeting, per side: which picture shows when and for how long.
struct Flash {
    int tag;  // left side; the right side's picture is the next tag
    float at;
    float length;
};
// Each picture comes on as the one before goes off: 1.0 + 0.07 = 1.07, 1.07 + 0.07 = 1.14, 1.14 +
// 0.1 = 1.24. The first waits 1.0 s because the clouds hide at that moment in cloudIsMeet.
const Flash kMeetFlashes[] = {
    {90, 1.0f, 0.07f},
    {92, 1.07f, 0.07f},
    {94, 1.14f, 0.1f},
    {96, 1.24f, 0.1f},  // the last: the rain follows
};
constexpr int kPuffTag = 98;
constexpr int kFadeTag = 100;
// clang-format on

const char* const kWordVoices[] = {"game4-hebang.mp3", "game4-dayu.mp3", "game4-yucha.mp3",
                                   "game4-cuiniao.mp3", "game4-bangke.mp3"};

// ---- the clouds
const eng::Vec2 kLeftCloudStart{-118, 482};
const eng::Vec2 kLeftCloudPlace{262, 482};
const eng::Vec2 kRightCloudStart{1144, 482};
const eng::Vec2 kRightCloudPlace{715, 482};
constexpr int kCloudZ = 10;
// Tags the entry on a cloud, so that it can be stopped without the breathing that runs beside it.
constexpr int kEnterAction = 1;
// The drop areas round the clouds, edges included.
struct Area {
    float x0, x1, y0, y1;
    bool contains(eng::Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};
// Tested against the finger and not against the lifted character, which hangs 50 above it.
const Area kLeftArea{82, 348, 351, 575};
const Area kRightArea{631, 914, 351, 575};

// ---- the characters
constexpr int kWordZ = 40;
const eng::Vec2 kWordAway{-200, -200};
const eng::Vec2 kLeftBoardPlace{262, 481};
const eng::Vec2 kRightBoardPlace{714, 481};
// Where a finished word stands, first and second character.
const eng::Vec2 kWordPlaceA{455, 490};
const eng::Vec2 kWordPlaceB{525, 490};
// Characters a cloud's character must not meet on the grass: they would make a
// second word of the same picture.
struct Clash {
    int onCloud;
    int dropped;
};
// Listed both ways round, because either half of a word can hang on the cloud: with 40 up there 34
// is taken out, and with 34 up there 40 is.
const Clash kClashes[] = {{40, 34}, {41, 32}, {32, 41}, {34, 40}};

// ---- the ground, by turn size (index N - 2)
constexpr int kFrameZ = 30;
const eng::Vec2 kFrameAway{-400, -400};
const eng::Vec2 kPlaceAway{100, -100};
constexpr float kWordY = 84;
constexpr float kFrameY = 10;
// Row N - 2 serves a turn of N characters, so 3 characters stand at 306, 482 and 654. turnSize()
// has to stay within 2 to 4, or the lookup leaves the array.
const std::vector<float> kWordX[] = {{390, 587}, {306, 482, 654}, {270, 410, 554, 691}};
const std::vector<float> kFrameX[] = {{392, 587}, {308, 482, 652}, {272, 412, 556, 693}};

constexpr float kVoiceRepeat = 8;
constexpr float kWarningEvery = 10;

eng::Ref<eng::Sprite> makeSprite(const char* picture, bool isFile) {
    auto s = isFile ? eng::Sprite::create(picture) : eng::Sprite::createWithFrame(picture);
    // A missing picture leaves an empty stand-in, so the game still plays.
    if (!s) s = eng::Sprite::createEmpty();
    return s;
}

// Two bobs, as a cloud settles.
eng::Ref<eng::Action> bob() {
    return act::repeat(act::sequence(act::moveBy(0.1f, {0, 5}), act::moveBy(0.1f, {0, -5})), 2);
}

}  // namespace

eng::Ref<eng::Scene> OVGame4CloudScene::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<OVGame4CloudScene> OVGame4CloudScene::create() {
    return eng::create<OVGame4CloudScene>();
}

OVGame4CloudScene::~OVGame4CloudScene() {
    if (pageBegun_) OVUmeng::endLogPageView("OVGame4CloudScene");
    // The references go before the children, and both before the atlases, so that the scene's own
    // sprites no longer hold a picture when purgeUnused looks for unused textures.
    freeWordsA.clear();
    freeWordsB.clear();
    turnWords.clear();
    for (auto* member : {&bird, &birdFlash, &lion, &leftCloud, &rightCloud, &rainCloud, &rain,
                         &leftBoard, &rightBoard, &grass})
        member->reset();
    removeAllChildren();
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVGame4CloudScene::init() {
    if (!OVMainBaseScene::init()) return false;
    OVUmeng::beginLogPageView("OVGame4CloudScene");
    pageBegun_ = true;
    setTouchEnabled(true);
    rightCount = 0;
    targetTag = -1;
    draggedTag = -1;
    lastRight = true;
    dragOpen = true;
    birdTouchable = true;

    auto build = [this](const Piece& p) {
        auto sprite = makeSprite(p.picture, p.isFile);
        sprite->setPosition(p.position);
        sprite->setVisible(!p.hidden);
        add(sprite, p.z, p.tag);
        if (p.member) this->*p.member = sprite;
    };
    // The sky is a picture file and can be built at once; the rows after it are atlas frames and
    // need the atlases loaded first.
    build(kBackPieces[0]);
    for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
    for (size_t i = 1; i < std::size(kBackPieces); ++i) build(kBackPieces[i]);
    sayAction();
    // The lion stops talking at 4.3 s, before the first characters lie on the grass at 3.5 + 1.2 =
    // 4.7 s, so this cannot cut off an answer.
    scheduleOnce(
        "exChangeTavi", [this](float) { exChangeTavi(); }, 4.3f);

    leftCloud = makeSprite("game4cloud0001.png", false);
    leftCloud->setPosition(kLeftCloudStart);
    add(leftCloud, kCloudZ);
    rightCloud = makeSprite("game4cloud0001.png", false);
    rightCloud->setPosition(kRightCloudStart);
    add(rightCloud, kCloudZ);
    cloudsEnter(true);
    eng::Audio::shared().playEffect("game4-chuxian.mp3");

    for (const Piece& p : kFrontPieces) build(p);
    wordVoices.assign(std::begin(kWordVoices), std::end(kWordVoices));
    groundPlaces.fill(kPlaceAway);
    framePlaces.fill(kPlaceAway);
    addRightCloud();
    for (int tag : {kTagPauseButton, kTagStarBoard})
        if (eng::Node* n = childByTag(tag)) n->setVisible(true);
    initBoxban();

    auto& audio = eng::Audio::shared();
    audio.playEffect("game3-tavi.mp3");
    audio.playMusic("game4-bgmusic.mp3", true);
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 3.5f);
    return true;
}

eng::Sprite* OVGame4CloudScene::word(int tag) const {
    return childByTag<eng::Sprite>(tag);
}

// ---- building

void OVGame4CloudScene::addRightCloud() {
    // Builds, once, sprites that later steps find by tag: the flowers, both halves of the words
    // parked off the screen, and the hidden cloud pictures.
    for (size_t i = 0; i < std::size(kFlowers); ++i) {
        auto f = makeSprite("game4flower0001.png", false);
        f->setPosition(kFlowers[i].position);
        f->setRotation(kFlowers[i].rotation);
        f->setScale(kFlowers[i].scale);
        add(f, 15, kFirstFlowerTag + int(i));
    }
    for (int k = 0; k < kWordCount; ++k) {
        for (int half = 0; half < 2; ++half) {
            char name[32];
            // Pictures go in pairs from 1: k = 0 has 0001 and 0002, k = 2 has 0005 and 0006, the
            // odd one being the first character.
            std::snprintf(name, sizeof name, "game4word%04d.png", 2 * k + 1 + half);
            auto w = makeSprite(name, false);
            w->setPosition(kWordAway);
            add(w, kWordZ, (half ? kFirstBTag : kFirstATag) + k);
        }
    }
    for (size_t i = 0; i < std::size(kJumps); ++i) {
        const JumpPicture& j = kJumps[i];
        auto s = makeSprite(j.frame, false);
        s->setPosition(j.position);
        s->setRotation(j.rotation);
        s->setScale(j.scale);
        s->setOpacity(255);
        s->setVisible(false);
        add(s, j.z, kFirstJumpTag + int(i));
    }
}

void OVGame4CloudScene::initBoxban() {
    for (int i = 0; i < 4; ++i) {
        auto frame = makeSprite("game4frame .png", false);
        // Anchored at the foot and flat, so that scaling the height raises the frame out of the
        // ground.
        frame->setAnchor({0.5f, 0});
        frame->setPosition(kFrameAway);
        frame->setScaleY(0);
        add(frame, kFrameZ, kFirstFrameTag + i);
    }
}

// ---- the turn

void OVGame4CloudScene::setFrameShow() {
    // After the tenth word only the reward is left.
    if (rightCount >= kWordsToWin) return;
    // A right answer has the longer cloud scene, so the next turn starts 1 s later: the characters
    // lie down 3.0 s after this call, against 2.0 s after a wrong one. Until the first right
    // answer the short opening times hold, even after a wrong drop.
    float d = lastRight ? 1.0f : 0.0f;
    float place = 1.0f, grow = 1.0f, lay = 1.2f;
    if (rightCount > 0) {
        place = d + 1.7f;
        grow = d + 1.5f;
        lay = d + 2.0f;
    }
    scheduleOnce(
        "setMubanPosition", [this](float) { setMubanPosition(); }, place);
    // rightCount cannot change before the characters are laid out, because turnWords is empty
    // until then and nothing can be dragged; the later steps therefore get the same size.
    int n = turnSize(rightCount);
    for (int i = 0; i < n; ++i)
        if (eng::Node* f = childByTag(kFirstFrameTag + i))
            f->run(act::sequence(act::delay(grow), act::scaleTo(0.3f, 1.0f)));
    void (Self::*show)() = n == 2   ? &Self::showTwoWord
                           : n == 3 ? &Self::showThreeWord
                                    : &Self::showFourWord;
    scheduleOnce(
        "showWord", [this, show](float) { (this->*show)(); }, lay);
}

void OVGame4CloudScene::mubanSetBelow() {
    // Runs 1 s after judge, which may have raised rightCount, so the size can already be the next
    // turn's; a frame that was not up is flat and stays flat. The others are down 2.1 s after the
    // drop, before setFrameShow comes at 3.0 s.
    int n = turnSize(rightCount);
    for (int i = 0; i < n; ++i)
        if (eng::Node* f = childByTag(kFirstFrameTag + i))
            f->run(act::sequence(act::delay(1.0f), act::scaleTo(0.1f, 1.0f, 0.0f)));
}

void OVGame4CloudScene::initMubanPoint() {
    framePlaces.fill(kPlaceAway);
    const auto& xs = kFrameX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) framePlaces[i] = {xs[i], kFrameY};
}

void OVGame4CloudScene::setMubanPosition() {
    initMubanPoint();
    int n = turnSize(rightCount);
    for (int i = 0; i < n; ++i)
        if (eng::Node* f = childByTag(kFirstFrameTag + i)) f->setPosition(framePlaces[size_t(i)]);
}

void OVGame4CloudScene::initWordPoint() {
    groundPlaces.fill(kPlaceAway);
    const auto& xs = kWordX[turnSize(rightCount) - 2];
    for (size_t i = 0; i < xs.size(); ++i) groundPlaces[i] = {xs[i], kWordY};
}

void OVGame4CloudScene::initWord() {
    // Both lists are filled anew for each turn, so what removeDoubleFish takes out is gone for
    // that turn alone and a word can come up again.
    freeWordsA.clear();
    freeWordsB.clear();
    for (int k = 0; k < kWordCount; ++k) {
        if (eng::Sprite* a = word(kFirstATag + k)) freeWordsA.emplace_back(a);
        if (eng::Sprite* b = word(kFirstBTag + k)) freeWordsB.emplace_back(b);
    }
}

void OVGame4CloudScene::showTwoWord() {
    showWords();
}
void OVGame4CloudScene::showThreeWord() {
    showWords();
}
void OVGame4CloudScene::showFourWord() {
    showWords();
}

void OVGame4CloudScene::showWords() {
    // The order matters: removeDoubleFish draws from the lists initWord fills and puts the partner
    // first in turnWords, the shuffle hides that, and getWarnPosition reads the partner's place
    // after it has been set.
    initWordPoint();
    initWord();
    turnWords.clear();
    removeDoubleFish();
    shuffle(turnWords);
    for (size_t i = 0; i < turnWords.size() && i < groundPlaces.size(); ++i) {
        eng::Sprite* c = turnWords[i].get();
        c->stopAllActions();
        c->setScale(1.0f);
        c->setOpacity(255);
        c->setPosition(groundPlaces[i]);
        c->setVisible(true);
    }
    getWarnPosition();
}

void OVGame4CloudScene::removeDoubleFish() {
    // Picks the turn's target and its choices. A first character hangs on the left cloud and a
    // second one on the right; the other cloud shows the empty board, where the partner belongs.
    auto& random = eng::Random::shared();
    bool onRight = random.next() & 1;
    // The cloud's character comes from one free list, the grass's from the other.
    auto& own = onRight ? freeWordsB : freeWordsA;
    auto& other = onRight ? freeWordsA : freeWordsB;
    if (own.empty() || other.empty()) {
        eng::log("cloud game: no characters left for a turn");
        return;
    }
    size_t pick = random.next() % own.size();
    eng::Ref<eng::Sprite> target = own[pick];
    own.erase(own.begin() + long(pick));
    targetTag = target->tag();
    target->stopAllActions();
    target->setScale(1.0f);
    target->setOpacity(255);
    target->setPosition(onRight ? kRightBoardPlace : kLeftBoardPlace);
    target->setVisible(true);
    (onRight ? leftBoard : rightBoard)->setVisible(true);

    auto take = [&](int tag) {
        auto it = std::find_if(other.begin(), other.end(),
                               [tag](const auto& w) { return w->tag() == tag; });
        if (it == other.end()) return;
        eng::Ref<eng::Sprite> w = *it;
        other.erase(it);
        if (w->tag() == partnerOf(targetTag)) turnWords.push_back(w);
    };
    // Clashes and the partner leave the list before the random draw, so the draw can add neither a
    // second fitting picture nor the partner twice. A turn of 3 gets the partner and 2 others.
    for (const Clash& c : kClashes)
        if (c.onCloud == targetTag) take(c.dropped);  // dropped, not used
    take(partnerOf(targetTag));
    int extra = turnSize(rightCount) - 1;
    for (int i = 0; i < extra && !other.empty(); ++i) {
        size_t d = random.next() % other.size();
        turnWords.push_back(other[d]);
        other.erase(other.begin() + long(d));
    }

    playEffc();
    schedule(
        "playEffc", [this](float) { playEffc(); }, kVoiceRepeat);
}

void OVGame4CloudScene::getWarnPosition() {
    // Any touch cancels this timer in onTouchBegan and nothing restarts it before the next turn,
    // so the hint is for a player who leaves the screen alone for 10 s.
    if (eng::Sprite* p = word(partnerOf(targetTag))) warnPosition = p->position();
    schedule(
        "giveWarning", [this](float) { giveWarning(); }, kWarningEvery);
}

void OVGame4CloudScene::pulse(eng::Sprite* w, eng::Vec2 where) {
    if (!w) return;
    auto once = act::sequence(act::call([this, where] { addParticle("game2Fish.plist", where); }),
                              act::scaleTo(0.35f, 1.2f), act::scaleTo(0.35f, 1.0f));
    w->run(act::repeat(once, 2));
}

void OVGame4CloudScene::giveWarning() {
    playWarningLizi();
}

void OVGame4CloudScene::playWarningLizi() {
    pulse(word(partnerOf(targetTag)), warnPosition);
}

void OVGame4CloudScene::playWrongLizi() {
    pulse(word(partnerOf(targetTag)), hintPosition);
}

void OVGame4CloudScene::playEffc() {
    // Both halves of a word share one voice: the offset from the first tag of its own half is the
    // index into wordVoices. Before the first turn targetTag is -1 and nothing is said.
    if (targetTag < kFirstATag) return;
    size_t k = size_t(targetTag >= kFirstBTag ? targetTag - kFirstBTag : targetTag - kFirstATag);
    if (k < wordVoices.size()) eng::Audio::shared().playEffect(wordVoices[k]);
}

// ---- touches

bool OVGame4CloudScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    unschedule("giveWarning");
    // A tap on the bird does not end the handler; the same touch may also lift a character lying
    // there.
    if (birdTouchable && bird && bird->boundingBox().contains(p)) {
        birdTouchable = false;
        birdAction();
    }
    for (auto& c : turnWords) {
        // dragOpen goes false with the first hit, so one touch lifts one character even where
        // boxes overlap, and a second finger gets none until it reopens.
        if (!dragOpen || !c->boundingBox().contains(p)) continue;
        dragOpen = false;
        eng::Audio::shared().playEffect("game4-dianji.mp3");
        dragHome = c->position();
        c->stopAllActions();  // a hint's pulse would fight the lift
        c->setScale(1.3f);
        draggedTag = c->tag();
        dragTouch_ = touch.id;
        // The pause dialog takes the layer's touch away and the finger's end
        // never arrives: the character would hang in the air and block every
        // later pick. Watch for that while it is held.
        schedule("dropLostDrag", [this](float) {
            if (touchEnabled() || draggedTag == -1) return;
            sendBack(word(draggedTag));
            draggedTag = -1;
            unschedule("dropLostDrag");
        });
    }
    return true;
}

void OVGame4CloudScene::onTouchMoved(const eng::Touch& touch) {
    if (draggedTag == -1 || touch.id != dragTouch_) return;
    eng::Vec2 p = toNode(touch.location);
    if (eng::Sprite* w = word(draggedTag)) w->setPosition(p.x, p.y + 50);
}

void OVGame4CloudScene::onTouchEnded(const eng::Touch& touch) {
    // Only the finger that holds the character drops it.
    if (draggedTag == -1 || touch.id != dragTouch_) return;
    unschedule("dropLostDrag");
    eng::Vec2 p = toNode(touch.location);
    // The target hangs on one side and the other one accepts the drop: a second character is on
    // the right, so its partner goes left, and the other way round. A drop on the target's own
    // cloud counts as a miss and not as a wrong answer.
    bool onLeft = kLeftArea.contains(p) && targetTag >= kFirstBTag;
    bool onRight = kRightArea.contains(p) && targetTag >= kFirstATag && targetTag <= 38;
    if (onLeft || onRight)
        judge(onLeft);
    else
        sendBack(word(draggedTag));
    // Checked after judge, which raises rightCount. At the goal setFrameShow opens no further
    // turn, so no later drop can start the reward again.
    if (rightCount >= kWordsToWin && touchEnabled()) {
        setTouchEnabled(false);
        CollectionTime(kBrush, 4.0f);
    }
    draggedTag = -1;
}

void OVGame4CloudScene::sendBack(eng::Sprite* w) {
    if (!w) return;
    // On a miss dragOpen stays false until the move is over, so a new pick cannot overwrite
    // dragHome on the way.
    w->run(act::sequence(act::sineIn(act::moveTo(0.3f, dragHome)),
                         act::call([this] { openMoveBackClickTouch(); })));
    w->setScale(1.0f);
}

void OVGame4CloudScene::judge(bool onLeft) {
    // Settles a drop on the open cloud. Both branches set lastRight first, since cloudIsMeet at
    // the end and the next setFrameShow read it, and rightCount goes up before answerRight picks
    // the voice by it.
    unschedule("playEffc");
    (onLeft ? leftBoard : rightBoard)->setVisible(false);
    eng::Sprite* dragged = word(draggedTag);
    eng::Sprite* onCloud = word(targetTag);
    if (dragged && draggedTag == partnerOf(targetTag)) {
        lastRight = true;
        ++rightCount;
        answerRight();
        dragged->setScale(1.0f);
        if (onLeft)
            resetLeftWordPosi(dragged);
        else
            resetRightWordPosi(dragged);
        // Both halves vanish at 1.0 s with the clouds, move unseen to the middle and show side by
        // side from 2.3 s to 4.0 s, in front of the rain cloud. The dragged one speaks the word;
        // targetTag still names it then, as the next target is picked 3.0 + 3.0 = 6.0 s after the
        // drop.
        for (eng::Sprite* half : {onCloud, dragged}) {
            if (!half) continue;
            bool speaks = half == dragged;
            eng::Vec2 place = half->tag() >= kFirstBTag ? kWordPlaceB : kWordPlaceA;
            half->run(act::sequence(act::delay(1.0f), act::hide(), act::place(place),
                                    act::delay(1.3f), act::show(), act::call([this, speaks] {
                                        if (speaks) playEffc();
                                    }),
                                    act::delay(1.7f), act::hide()));
        }
        for (auto& c : turnWords)
            if (c.get() != dragged) c->run(act::sequence(act::delay(1.0f), act::hide()));
        showXingXing(rightCount, kStarMode);
    } else {
        lastRight = false;
        playTavisEffc(kVoiceWrong, 0.1f);
        scheduleOnce(
            "answerWrong", [this](float) { answerWrong(); }, 0.1f);
        sendBack(dragged);
        if (onCloud) onCloud->run(act::sequence(act::delay(1.0f), act::hide()));
        // The right answer is pointed out before the grass is cleared: its two pulses last 1.4 s
        // and the characters hide at 1.7 s.
        if (eng::Sprite* partner = word(partnerOf(targetTag))) {
            hintPosition = partner->position();
            playWrongLizi();
        }
        for (auto& c : turnWords) c->run(act::sequence(act::delay(1.7f), act::hide()));
    }
    cloudIsMeet();
    scheduleOnce(
        "mubanSetBelow", [this](float) { mubanSetBelow(); }, 1.0f);
    scheduleOnce(
        "setFrameShow", [this](float) { setFrameShow(); }, 3.0f);
    // With the list empty nothing can be lifted until showWords fills it, although cloudIsMeet has
    // just reopened dragOpen. The sprites stay children of the scene, so their actions run on.
    turnWords.clear();
}

void OVGame4CloudScene::resetLeftWordPosi(eng::Node* w) {
    w->setPosition(kLeftBoardPlace);
}
void OVGame4CloudScene::resetRightWordPosi(eng::Node* w) {
    w->setPosition(kRightBoardPlace);
}

// ---- the clouds

void OVGame4CloudScene::cloudsEnter(bool first) {
    auto enter = [first](eng::Vec2 to) {
        std::vector<eng::Ref<eng::Action>> steps;
        if (!first) steps.push_back(act::show());
        steps.push_back(act::sineIn(act::moveTo(1.0f, to)));
        steps.push_back(bob());
        return steps;
    };
    for (auto [cloud, to] : {std::pair{leftCloud.get(), kLeftCloudPlace},
                             std::pair{rightCloud.get(), kRightCloudPlace}}) {
        auto steps = enter(to);
        // Breathing starts with the first entry and never stops.
        if (first)
            steps.push_back(
                act::call([this](eng::Node* n) { cloudChangeBig(static_cast<eng::Sprite*>(n)); }));
        // Both sides ask for new clouds at the same moment: one entry, or the
        // bobs would add up.
        cloud->stopActionsByTag(kEnterAction);
        cloud->run(act::sequence(steps))->setTag(kEnterAction);
    }
}

void OVGame4CloudScene::cloudChangeBig(eng::Sprite* cloud) {
    cloud->run(act::forever(act::sequence(act::scaleTo(1.5f, 1.2f), act::scaleTo(1.5f, 1.0f))));
}

void OVGame4CloudScene::resetCloud1Positon(eng::Node* cloud) {
    cloud->setPosition(kLeftCloudStart);
}
void OVGame4CloudScene::resetCloud2Positon(eng::Node* cloud) {
    cloud->setPosition(kRightCloudStart);
}

void OVGame4CloudScene::cloudIsMeet() {
    dragOpen = true;
    // The clouds hide first and then jump back to their starts, so the jump is not seen and the
    // next entry slides in from outside.
    leftCloud->run(act::sequence(act::delay(1.0f), act::hide(),
                                 act::call([this](eng::Node* n) { resetCloud1Positon(n); })));
    rightCloud->run(act::sequence(act::delay(1.0f), act::hide(),
                                  act::call([this](eng::Node* n) { resetCloud2Positon(n); })));
    for (int side = 0; side < 2; ++side) {
        if (lastRight) {
            for (const Flash& f : kMeetFlashes) {
                eng::Node* pic = childByTag(f.tag + side);
                if (!pic) continue;
                std::vector<eng::Ref<eng::Action>> steps{act::delay(f.at), act::show(),
                                                         act::delay(f.length), act::hide()};
                if (&f == &kMeetFlashes[std::size(kMeetFlashes) - 1])
                    steps.push_back(act::call([this] { wuCloudRain(); }));
                pic->run(act::sequence(steps));
            }
        } else {
            if (eng::Node* puff = childByTag(kPuffTag + side))
                puff->run(
                    act::sequence(act::delay(1.0f), act::show(), act::delay(0.125f), act::hide()));
            // fadeOut leaves the opacity at 0, so it is set back to 255 before the picture shows
            // again. New clouds are called after 1.125 + 0.083 + 0.5 + 1.0 = 2.708 s.
            if (eng::Node* fade = childByTag(kFadeTag + side))
                fade->run(act::sequence(
                    act::delay(1.125f), act::call([](eng::Node* n) { n->setOpacity(255); }),
                    act::show(), act::delay(0.083f), act::call([this] { playXiaoshiEFc(); }),
                    act::fadeOut(0.5f), act::hide(), act::delay(1.0f),
                    act::call([this] { cloudshow(); })));
        }
    }
}

void OVGame4CloudScene::playXiaoshiEFc() {
    eng::Audio::shared().playEffect("game4-xiaoshi.mp3");
}

void OVGame4CloudScene::wuCloudRain() {
    eng::Audio::shared().playEffect("game4-heti.mp3");
    rainCloud->setVisible(true);
    // The meeting gets here at 1.24 + 0.1 = 1.34 s. After 1.0 s of waiting and 3 frames of 0.1 s
    // played 6 times, the new clouds are called at 4.14 s; they have settled by 5.54 s, before the
    // next characters lie down at 6.0 s.
    rain->run(act::sequence(act::delay(1.0f), act::show(),
                            frames("game4_yu%d.png", {1, 2, 3}, 0.1f, 6), act::hide(),
                            act::call([this] { cloudshow(); })));
    run(act::sequence(act::delay(1.0f), act::call([this] { flowerAction(); })));
}

void OVGame4CloudScene::flowerAction() {
    eng::Audio::shared().playEffect("game4-rain.mp3");
    // The 3 is the number of rows in kFlowers, whose tags follow on from kFirstFlowerTag.
    for (int i = 0; i < 3; ++i)
        if (eng::Node* f = childByTag(kFirstFlowerTag + i))
            f->run(frames("game4flower%04d.png", {1, 2, 3, 2}, 0.25f, 3));
}

void OVGame4CloudScene::cloudshow() {
    rainCloud->setVisible(false);
    // The last word leaves the sky without new clouds, as setFrameShow opens no turn for them.
    if (rightCount > 9) return;
    eng::Audio::shared().playEffect("game4-chuxian.mp3");
    cloudsEnter(false);
}

// ---- answers, the lion and the bird

void OVGame4CloudScene::answerRight() {
    eng::Audio::shared().playEffect("game4-right.mp3");
    playTavisEffc(rightCount == kWordsToWin ? kVoiceEnd : kVoiceRight, 0.5f);
    lion->stopAllActions();
    lion->run(
        act::sequence(frames("h%04d.png", {1, 2}, 0.25f, 2), act::call([this] { waitAction(); })));
}

void OVGame4CloudScene::answerWrong() {
    lion->stopAllActions();
    lion->run(
        act::sequence(frames("n%04d.png", {1, 2}, 0.2f), act::call([this] { waitAction(); })));
}

void OVGame4CloudScene::sayAction() {
    lion->run(act::forever(frames("say%04d.png", {1, 2, 1, 3, 4, 3, 1, 2, 5, 2, 1}, 0.2f)));
}

void OVGame4CloudScene::waitAction() {
    lion->run(act::forever(frames("d%04d.png", {1, 2, 1, 3}, 0.4f)));
}

void OVGame4CloudScene::exChangeTavi() {
    lion->stopAllActions();
    waitAction();
}

void OVGame4CloudScene::birdAction() {
    eng::Audio::shared().playEffect("game4-bird.mp3");
    // 3 frames of 0.08 s, 3 times, take 0.72 s, and the flash picture shows through the second
    // half, from 0.36 to 0.72 s. Taps on the bird are shut out until the end, so the two sprites
    // stay in step.
    bird->run(act::sequence(frames("game4bird%04d.png", {1, 2, 3}, 0.08f, 3),
                            act::call([this] { openBirdTouch(); })));
    birdFlash->run(act::sequence(act::delay(0.36f), act::show(), act::delay(0.36f), act::hide()));
}

void OVGame4CloudScene::openBirdTouch() {
    birdTouchable = true;
}

void OVGame4CloudScene::openMoveBackClickTouch() {
    dragOpen = true;
}
