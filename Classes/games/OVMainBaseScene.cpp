/*
 * Builds the shared frame of a character game from one table, then runs the pause dialog, the star
 * row and the hand-over to the brush reward on it. Two flags steer the dialog: menuClickable is
 * true while no dialog is in the way, isPaused while it stands with the engine stopped, and during
 * a slide both are false, so presses are ignored. A reward that falls due while menuClickable is
 * false is parked in pendingReward and opened when the dialog closes. Stars and voice lines run on
 * named timers, so a game calls once and the sound follows later.
 */
#include "games/OVMainBaseScene.h"

#include "drawing/OVNewBrushScene.h"
#include "engine/action/Actions.h"
#include "engine/action/Animation.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "home/ChooseStoryLayer.h"

namespace {

using Self = OVMainBaseScene;

// The frame's nodes, in the order they are added. A row with a press handler is
// a menu holding one image button at its own origin.
struct FrameNode {
    int tag;
    // The grey sheet at 198 has to cover the pause button and board at 17 and the stars at 19,
    // while the panel at 200 and its buttons at 206 stay above it.
    int z;
    const char* picture;
    const char* pressed;
    eng::Vec2 position;
    bool hidden;
    void (Self::*onPress)();
};

// clang-format off
const FrameNode kFrameNodes[] = {
    // tag                     z   picture          pressed         position     hidden press
    {Self::kTagPauseButton,    17, "stop.png",      "stop.png",     {33, 737},   false, &Self::showStopAndContine},
    {Self::kTagBox,            17, "box.png",       nullptr,        {69, 28},    true,  nullptr},
    {Self::kTagStarBoard,      17, "board.png",     nullptr,        {512, 724},  true,  nullptr},
    {Self::kTagMenuButton,    206, "ny10002.png",   "ny100022.png", {414, 950},  false, &Self::backSecondMenu},
    {Self::kTagContinueButton,206, "ny10003.png",   "ny100033.png", {606, 945},  false, &Self::contineGame},
    {Self::kTagPanel,         200, "ny10001.png",   nullptr,        {512, 1048}, false, nullptr},
    {Self::kTagGrey,          198, "greyLayer.png", nullptr,        {512, 384},  true,  nullptr},
};
// clang-format on

// Where the dialog's pieces stand while it is open, and while it waits above the top edge.
struct DialogPiece {
    int tag;
    eng::Vec2 open;
    eng::Vec2 away;
};
// The pieces share one travel of 561 points, for instance 1048 - 487 for the panel and 950 - 389
// for the menu button, so the dialog moves as one block. Shift `open` and `away` together to keep
// that.
const DialogPiece kDialog[] = {
    {Self::kTagPanel, {512, 487}, {512, 1048}},
    {Self::kTagMenuButton, {414, 389}, {414, 950}},
    {Self::kTagContinueButton, {606, 384}, {606, 945}},
};
constexpr float kDialogIn = 0.65f;
constexpr float kDialogOut = 0.3f;
// Equal to kDialogOut, so the pause button comes back just as the dialog has left; a shorter time
// would let a press start a new slide against the old one.
constexpr float kMenuReopen = 0.3f;

const float kStarX[Self::kStarCount] = {271, 324, 378, 432, 485, 539, 592, 645, 699, 752};
constexpr float kStarY = 726;
constexpr int kStarZ = 19;

const char* const kWrongVoices[] = {"tavi-wrong1.mp3", "tavi-wrong2.mp3"};
const char* const kRightVoices[] = {"tavi-right1.mp3", "tavi-right2.mp3"};
const char* const kEndVoices[] = {"taviend-1.mp3", "taviend-2.mp3", "taviend-3.mp3",
                                  "taviend-4.mp3"};

}  // namespace

// The clip lists still exist while this body runs, so the clips can be released by name. If init
// stopped at Layer::init, the lists are empty and nothing is unloaded.
OVMainBaseScene::~OVMainBaseScene() {
    unPreloadEffc();
}

bool OVMainBaseScene::init() {
    if (!Layer::init()) return false;
    menuClickable = true;
    isPaused = false;
    pendingReward = 0;
    // The lists have to be filled before preloadEffc walks them at the end of init. The destructor
    // walks the same lists, so whatever they hold by then is what gets unloaded.
    wrongVoices.assign(std::begin(kWrongVoices), std::end(kWrongVoices));
    rightVoices.assign(std::begin(kRightVoices), std::end(kRightVoices));
    endVoices.assign(std::begin(kEndVoices), std::end(kEndVoices));

    for (const FrameNode& row : kFrameNodes) {
        eng::Ref<eng::Node> node;
        if (row.onPress) {
            auto press = row.onPress;
            auto button = eng::MenuButton::create(
                row.picture, row.pressed, [this, press](eng::MenuButton&) { (this->*press)(); });
            if (button) node = eng::Menu::create({button});
        } else {
            node = eng::Sprite::create(row.picture);
        }
        // A missing picture costs one node and not the whole frame, which is why later lookups by
        // tag test for null.
        if (!node) {
            eng::log("game frame: no \"%s\", going on without it", row.picture);
            continue;
        }
        node->setPosition(row.position);
        node->setVisible(!row.hidden);
        add(node, row.z, row.tag);
    }
    initXingXing();
    setTouchMode(0, false);
    preloadEffc();
    return true;
}

void OVMainBaseScene::onEnter() {
    setBackKeyEnabled(true);
    Layer::onEnter();
}

void OVMainBaseScene::onExit() {
    Layer::onExit();
}

// The frame claims every touch; games put their answers here.
bool OVMainBaseScene::onTouchBegan(const eng::Touch&) {
    return true;
}

void OVMainBaseScene::onTouchMoved(const eng::Touch&) {}

void OVMainBaseScene::onTouchEnded(const eng::Touch&) {}

// First press opens the dialog, presses during its slide do nothing, a press
// while it stands leaves for the menu. Under the brush reward the dialog could
// not be answered, so back does what the reward's home button does.
void OVMainBaseScene::onBackKey() {
    if (eng::Node* scene = parent())
        if (auto* reward = scene->childByTag<OVNewBrushScene>(OVNewBrushScene::kTag)) {
            reward->goHome();
            return;
        }
    // With the continue button in place, one press cannot pass both tests: opening clears
    // menuClickable at once, but isPaused turns true only when the slide ends 0.65 seconds later.
    if (menuClickable) showStopAndContine();
    if (isPaused) backSecondMenu();
}

// ---- pause dialog

void OVMainBaseScene::showStopAndContine() {
    if (!menuClickable) return;
    // Cleared before the slide starts, so a second press returns at the test above. Touches go off
    // as well, to keep the game behind the dialog from taking answers.
    menuClickable = false;
    setTouchEnabled(false);
    eng::Audio::shared().stopAllEffects();
    if (eng::Node* grey = childByTag(kTagGrey)) grey->setVisible(true);
    slideDialog(true);
}

void OVMainBaseScene::slideDialog(bool in) {
    namespace act = eng::act;
    for (const DialogPiece& piece : kDialog) {
        eng::Node* node = childByTag(piece.tag);
        if (!node) continue;
        if (in) {
            auto move = act::bounceOut(act::moveTo(kDialogIn, piece.open));
            // The engine stops once the last piece has settled.
            if (piece.tag == kTagContinueButton)
                move = act::sequence(move, act::call([this] { pauseGame(); }));
            node->run(move);
        } else {
            node->run(act::sineIn(act::moveTo(kDialogOut, piece.away)));
        }
    }
    // Without its continue button the dialog could never settle; pause anyway.
    if (in && !childByTag(kTagContinueButton)) pauseGame();
}

void OVMainBaseScene::pauseGame() {
    eng::Director::shared().pause();
    isPaused = true;
}

void OVMainBaseScene::contineGame() {
    if (!isPaused) return;
    isPaused = false;
    // The engine must run again before the slide and the reopen timer start, because both need
    // time to advance.
    eng::Director::shared().resume();
    moveNothing();
    scheduleOnce(
        "openMenuClick", [this](float) { openMenuClick(); }, kMenuReopen);
    // Catches a reward that fell due while the dialog slid in. openReward clears the mark, so
    // openMenuClick finds nothing left to open 0.3 seconds later.
    if (pendingReward == kRewardPending) openReward();
}

void OVMainBaseScene::moveNothing() {
    if (eng::Node* grey = childByTag(kTagGrey)) grey->setVisible(false);
    slideDialog(false);
}

void OVMainBaseScene::backSecondMenu() {
    if (!isPaused) return;
    isPaused = false;
    // The director is shared between scenes; left paused, it would hold the story menu still too.
    eng::Director::shared().resume();
    eng::log("backSecondMenu");
    eng::Audio::shared().stopMusic();
    eng::Director::shared().replaceScene(ChooseStoryLayer::sceneWithSate(StateSecondMenu, false));
    scheduleOnce(
        "openMenuClick", [this](float) { openMenuClick(); }, kMenuReopen);
}

void OVMainBaseScene::openMenuClick() {
    menuClickable = true;
    setTouchEnabled(true);
    // A reward that fell due while the dialog slid out would otherwise wait
    // for the next pause.
    if (pendingReward == kRewardPending) openReward();
}

// ---- star row

void OVMainBaseScene::initXingXing() {
    for (int i = 0; i < kStarCount; ++i) {
        auto star = eng::Sprite::create("star.png");
        if (!star) {
            eng::log("game frame: no star %d", i + 1);
            continue;
        }
        star->setPosition(kStarX[i], kStarY);
        star->setVisible(false);
        add(star, kStarZ, kTagFirstStar + i);
    }
}

// The star appears after d seconds, swells for 0.2 and shrinks for 0.2, so sound and glitter at d
// + 0.4 meet its landing. With n = 3 and an ordinary mode, the node tagged 1002 shows at 1.0 and
// glitters at 1.4. An n above 10 still plays the sound, but no star lights up.
void OVMainBaseScene::showXingXing(int n, int mode) {
    namespace act = eng::act;
    float d = mode == kSlowStarMode ? 3.0f : 1.0f;
    if (n > 0)
        scheduleOnce(
            "playXingXingEffc" + std::to_string(n), [this](float) { playXingXingEffc(); },
            d + 0.4f);
    if (n < 1 || n > kStarCount) return;
    eng::Node* star = childByTag(kTagFirstStar - 1 + n);
    if (!star) return;
    star->run(act::sequence(act::delay(d), act::show(), act::scaleTo(0.2f, 2.0f),
                            act::scaleTo(0.2f, 1.0f)));
    // Read by playXingXingEffc when the timer fires, so it may be set after the timer was
    // scheduled. It holds one place: the latest star's.
    glitterPosition = star->position();
}

void OVMainBaseScene::playXingXingEffc() {
    eng::Audio::shared().playEffect("game2-xingxing.mp3");
    addParticle("sticker.plist", glitterPosition);
}

void OVMainBaseScene::addParticle(const char* file, eng::Vec2 at, int z) {
    auto p = eng::ParticleSystem::create(file);
    if (!p) return;
    p->setPosition(at);
    p->setAutoRemove(true);
    add(p, z, kTagGlitter);
}

// ---- the lion

void OVMainBaseScene::playOneOf(const std::vector<std::string>& voices) {
    // An empty list would make the modulo below divide by zero.
    if (voices.empty()) return;
    uint32_t r = eng::Random::shared().next();
    eng::Audio::shared().playEffect(voices[r % voices.size()], false);
}

void OVMainBaseScene::playRightEffc() {
    playOneOf(rightVoices);
}
void OVMainBaseScene::playWrongEffc() {
    playOneOf(wrongVoices);
}
void OVMainBaseScene::playEndEffc() {
    playOneOf(endVoices);
}

void OVMainBaseScene::playTavisEffc(int kind, float delay) {
    switch (kind) {
        case kVoiceRight:
            scheduleOnce(
                "playRightEffc", [this](float) { playRightEffc(); }, delay);
            break;
        case kVoiceWrong:
            scheduleOnce(
                "playWrongEffc", [this](float) { playWrongEffc(); }, delay);
            break;
        case kVoiceEnd:
            scheduleOnce(
                "playEndEffc", [this](float) { playEndEffc(); }, delay);
            break;
        default:
            break;
    }
}

void OVMainBaseScene::preloadEffc() {
    auto& audio = eng::Audio::shared();
    for (const auto* list : {&wrongVoices, &rightVoices, &endVoices})
        for (const auto& clip : *list) audio.preloadEffect(clip);
}

void OVMainBaseScene::unPreloadEffc() {
    auto& audio = eng::Audio::shared();
    for (const auto* list : {&wrongVoices, &rightVoices, &endVoices})
        for (const auto& clip : *list) audio.unloadEffect(clip);
}

// ---- the end of a game

void OVMainBaseScene::CollectionTime(int brush, float delay) {
    namespace act = eng::act;
    // Kept in a field because the reward may open much later, from contineGame or openMenuClick,
    // which know nothing of this call.
    brushNumber = brush;
    run(act::sequence(act::delay(delay), act::call([this] { palyCollectionTime(); })));
}

void OVMainBaseScene::palyCollectionTime() {
    // While the dialog is sliding the reward cannot be laid over it, so only the mark is left for
    // the closing dialog to find.
    if (menuClickable)
        openReward();
    else
        pendingReward = kRewardPending;
}

void OVMainBaseScene::openReward() {
    // Opened once: a later continue must not lay a second reward over the first.
    pendingReward = 0;
    // The reward is laid over the whole scene, not this layer. Without a Scene as parent it is
    // dropped for good, since the mark is already cleared.
    auto* scene = dynamic_cast<eng::Scene*>(parent());
    if (!scene) {
        eng::log("game frame: no scene to lay brush %d's reward over", brushNumber);
        return;
    }
    OVNewBrushScene::createWithScene(scene, brushNumber);
}

eng::Ref<eng::Action> OVMainBaseScene::frames(const std::string& pattern,
                                              std::initializer_list<int> numbers, float perFrame,
                                              int loops) {
    // The pattern takes one number per frame: "G3lion%04d.png" with 8 and 9 gives G3lion0008.png
    // and G3lion0009.png.
    return eng::act::animate(eng::Animation::fromPattern(pattern, numbers, perFrame, loops));
}
