/*
 * Plays the reward overlay in which a brush is shown, drops into a box and is followed by two
 * buttons. createWithScene adds the layer to a running scene and calls playAnimation, which picks
 * the brush, stores it as unlocked at once and starts the first movement. From then on update
 * drives the show by waiting for one kept action after another to finish, each step starting the
 * next. When the box has closed, showButton drops in the panel and buttons, and the touch methods
 * handle leaving for the menu or the game.
 */
#include "drawing/OVNewBrushScene.h"

#include <cmath>
#include <string>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "home/ChooseStoryLayer.h"

namespace {

using Self = OVNewBrushScene;

const char* const kAtlases[] = {"brushScene.plist", "newBrush.plist"};

// Which brush a game's number gives. A pair gives its first brush until that is
// owned, then the second, then either.
struct Award {
    int asked;
    int first;
    int second;  // 0: the number itself only
    int gameCode;
};
// clang-format off
const Award kAwards[] = {
    // asked first second game
    {1,      1,    0,     7},  // card, one number per level
    {16,     16,   0,     7},
    {17,     17,   0,     7},
    {2,      2,    0,     5},  // sea flip-card, one number per level
    {3,      3,    0,     5},
    {19,     19,   0,     5},
    {4,      4,    0,     0},  // ladybug, one number per level
    {11,     11,   0,     0},
    {12,     12,   0,     0},
    {5,      5,    10,    6},  // bubble
    {6,      6,    7,     2},  // bee
    {8,      8,    9,     3},  // big fish
    {13,     13,   14,    1},  // monster
    {15,     15,   18,    4},  // cloud
};
// clang-format on
// The three level games offer their level choice again behind the overlay.
bool offersLevels(int gameCode) {
    return gameCode == 0 || gameCode == 5 || gameCode == 7;
}

// The light layer and what is in it, in the order added.
const eng::Size kLightsSize{459, 477};
const eng::Vec2 kLightsPosition{282, 148};
// In the light layer's own space: 282 + 230 = 512 and 148 + 238 = 386, which puts the lights
// behind the brush at (512, 384).
const eng::Vec2 kLightCentre{230, 238};
constexpr int kLightsZ = 11;

const eng::Vec2 kBrushPosition{512, 384};
constexpr int kBrushZ = 14;
constexpr float kBrushStartScale = 1.8f;

const eng::Vec2 kBoxStart{-50, 0};
const eng::Vec2 kBoxPlace{160, 205};
const eng::Vec2 kBoxMouth{110, 100};
constexpr int kBoxZ = 10;
constexpr float kBoxOpenWait = 0.1f;

// The panel and the buttons drop by the same distance onto their places.
struct Dropping {
    const char* picture;
    eng::Vec2 start;
    int z;
    int tag;
};
const Dropping kDropping[] = {
    {"ny10001.png", {512, 1048}, 11, Self::kTagPanel},
    {"ny10002.png", {414, 950}, 12, Self::kTagHomeButton},
    {"ny10004.png", {606, 945}, 13, Self::kTagGameButton},
};
// Brings the panel from y 1048 to 487, the home button from 950 to 389 and the game button from
// 945 to 384.
const eng::Vec2 kDrop{0, -561};
constexpr float kPressedScale = 1.1f;

// The scale itself is the record of a press: onTouchBegan sets it and released puts it back to 1.
// The tolerance allows for float rounding.
bool isPressed(const eng::Node* button) {
    return std::fabs(button->scale() - kPressedScale) < 1e-3f;
}

}  // namespace

eng::Ref<OVNewBrushScene> OVNewBrushScene::create() {
    return eng::create<OVNewBrushScene>();
}

// Gives an empty reference when there is no scene or the layer can't be made. The layer joins the
// scene before its animation starts.
eng::Ref<OVNewBrushScene> OVNewBrushScene::createWithScene(eng::Scene* scene, int brushId) {
    if (!scene) {
        eng::log("brush reward: no scene to show brush %d over", brushId);
        return {};
    }
    auto layer = create();
    if (!layer) return {};
    scene->add(layer, kZ, kTag);
    layer->playAnimation(brushId);
    return layer;
}

// Sprite and action references are dropped before the children, and the children before the
// atlases, so that the final purge finds the textures no longer in use. The atlases are loaded by
// playAnimation, hence the check that it got that far.
OVNewBrushScene::~OVNewBrushScene() {
    rewardScaleAction.reset();
    boxMoveAction.reset();
    brushIntoBoxAction.reset();
    lightLine.reset();
    lightCircle.reset();
    lightPoint1.reset();
    lightPoint2.reset();
    removeAllChildren();
    if (atlasesLoaded_)
        for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().removeAtlas(atlas);
    eng::TextureCache::shared().purgeUnused();
}

bool OVNewBrushScene::init() {
    if (!Layer::init()) return false;
    setTouchMode(kTouchPriority, true);
    setTouchEnabled(true);
    if (auto grey = eng::Sprite::create("greyLayer.png")) {
        grey->setPosition(512, 384);
        add(grey, 0, kTagGrey);
    }
    // A snapshot taken before the award; chooseBrush uses it to see what the child already owns.
    brushes = BrushStore::read();
    schedule("update", [this](float dt) { update(dt); });
    return true;
}

int OVNewBrushScene::chooseBrush(int asked) {
    rewardGameCode = 0;
    for (const Award& a : kAwards) {
        if (a.asked != asked) continue;
        rewardGameCode = a.gameCode;
        if (a.second == 0) return a.first;
        // Indexes the list without a check, relying on playAnimation to have confirmed that it
        // holds all 19 brushes. For asked number 5, the child gets 5 if it is missing, else 10 if
        // that is missing, and with both owned a random bit decides.
        auto owned = [this](int id) { return brushes[size_t(id - 1)].unlocked; };
        if (!owned(a.first)) return a.first;
        if (!owned(a.second)) return a.second;
        return (eng::Random::shared().next() & 1u) ? a.first : a.second;
    }
    return asked;  // brushes no game asks for are given as they are
}

void OVNewBrushScene::unlock(int brush) {
    myBrush& b = brushes[size_t(brush - 1)];
    // A brush that is already owned can still be shown as the reward, but it isn't written to the
    // store again.
    if (b.unlocked) return;
    BrushStore::unlock(brush);
    b.unlocked = true;
}

void OVNewBrushScene::playAnimation(int brushId) {
    namespace act = eng::act;
    // One layer shows one reward. A second run would add another set of lights and another brush
    // under the same tags.
    if (awardedBrush != 0) {
        eng::log("brush reward: already showing brush %d", awardedBrush);
        return;
    }
    auto lights = eng::Layer::create();
    lights->setContentSize(kLightsSize);
    lights->setPosition(kLightsPosition);
    // Hidden until the sprites are in place and the brush is ready; the layer is shown further
    // down.
    lights->setVisible(false);
    add(lights, kLightsZ, kTagLights);
    if (!atlasesLoaded_) {
        for (const char* atlas : kAtlases) eng::SpriteFrameCache::shared().addAtlas(atlas);
        atlasesLoaded_ = true;
    }

    if (brushId < 1 || brushId > BrushStore::kBrushCount ||
        brushes.size() != size_t(BrushStore::kBrushCount)) {
        // Nothing to award; still let the child leave.
        eng::log("brush reward: no brush %d to award", brushId);
        showButton();
        return;
    }
    int brush = chooseBrush(brushId);
    awardedBrush = brush;

    // Lights: the two points blink in turn, the rays and the ring turn.
    struct Light {
        const char* frame;
        eng::Ref<eng::Sprite> Self::*member;
    };
    const Light kLights[] = {
        {"lightPoint1.png", &Self::lightPoint1},
        {"lightPoint2.png", &Self::lightPoint2},
        {"lightLine.png", &Self::lightLine},
        {"lightCircle.png", &Self::lightCircle},
    };
    for (const Light& l : kLights) {
        auto sprite = eng::Sprite::createWithFrame(l.frame);
        if (!sprite) continue;
        sprite->setPosition(kLightCentre);
        lights->add(sprite);
        // The references are kept because playMove fades the lights later. A missing frame leaves
        // its reference null, so every use tests it first.
        this->*l.member = sprite;
    }
    // The two points run the same fades in opposite order, so one brightens while the other dims,
    // 0.3 s each way.
    if (lightPoint1)
        lightPoint1->run(act::forever(act::sequence(act::fadeIn(0.3f), act::fadeOut(0.3f))));
    if (lightPoint2)
        lightPoint2->run(act::forever(act::sequence(act::fadeOut(0.3f), act::fadeIn(0.3f))));
    for (auto* turning : {&lightLine, &lightCircle})
        if (*turning) (*turning)->run(act::forever(act::rotateBy(7.0f, 360)));

    // Stored before the show begins, so closing the program halfway doesn't lose the brush. It
    // must come after chooseBrush, which would otherwise find the first brush of a pair already
    // owned.
    unlock(brush);

    auto picture = eng::Sprite::createWithFrame("brushS" + std::to_string(brush) + ".png");
    if (!picture) picture = eng::Sprite::createEmpty();  // the show goes on without its picture
    picture->setPosition(kBrushPosition);
    picture->setScale(kBrushStartScale);
    add(picture, kBrushZ, kTagBrush);
    picture->run(act::forever(act::sequence(act::rotateTo(0.7f, 15), act::rotateTo(0.7f, -15))));
    // The first link in the chain that update follows: the brush shrinks from 1.8 to 1.2 in 1.5 s
    // while the swinging goes on independently.
    rewardScaleAction = picture->run(act::scaleTo(1.5f, 1.2f));

    eng::Audio::shared().playEffect("c-stiker.mp3");
    lights->setVisible(true);
    for (auto* fading : {&lightLine, &lightCircle})
        if (*fading) {
            (*fading)->setOpacity(0);
            (*fading)->run(act::fadeIn(1.5f));
        }

    putBox("box1.png", kBoxStart);
}

void OVNewBrushScene::putBox(const char* frame, eng::Vec2 position) {
    // Removing the old box first leaves one node under the tag. If the frame is missing, an empty
    // sprite takes its place, so that update still has a node to move and the show can go on.
    removeByTag(kTagBox);
    auto box = eng::Sprite::createWithFrame(frame);
    if (!box) box = eng::Sprite::createEmpty();
    box->setPosition(position);
    add(box, kBoxZ, kTagBox);
}

// Works through the show one finished action at a time: the brush shrinks for 1.5 s, the box
// slides in for 1 s, stands open for just over 0.1 s, and the brush falls for 0.6 s, about 3.2 s
// in all. Each reference is reset as soon as it is seen to be done, so its step runs once.
void OVNewBrushScene::update(float dt) {
    namespace act = eng::act;
    auto& audio = eng::Audio::shared();
    if (rewardScaleAction && rewardScaleAction->isDone()) {
        rewardScaleAction.reset();
        if (eng::Node* box = childByTag(kTagBox))
            boxMoveAction = box->run(act::moveTo(1.0f, kBoxPlace));
    }
    if (boxMoveAction && boxMoveAction->isDone()) {
        boxMoveAction.reset();
        putBox("box2.png", kBoxPlace);
        isBoxOpen = true;
        audio.playEffect("c-close.mp3");
    }
    if (brushIntoBoxAction && brushIntoBoxAction->isDone()) {
        brushIntoBoxAction.reset();
        putBox("box1.png", kBoxPlace);
        audio.playEffect("c-close.mp3");
        if (eng::Node* lights = childByTag(kTagLights)) lights->setVisible(false);
        if (eng::Node* brush = childByTag(kTagBrush)) brush->setVisible(false);
        showButton();
    }
    if (isBoxOpen) {
        boxOpenTime += dt;
        if (boxOpenTime > kBoxOpenWait) {
            playMove();
            boxOpenTime = 0;
        }
    }
}

void OVNewBrushScene::playMove() {
    namespace act = eng::act;
    // Cleared first because two callers can get here, the timer in update and a tap on the lights;
    // whichever comes second finds the box no longer open.
    isBoxOpen = false;
    boxOpenTime = 0;
    eng::Node* brush = childByTag(kTagBrush);
    if (!brush) return;
    brushIntoBoxAction = brush->run(act::moveTo(0.6f, kBoxMouth));
    eng::Audio::shared().playEffect("c-pauldown.mp3");
    // Timed to the fall: 0.4 s of waiting and 0.2 s of shrinking end together with the 0.6 s move
    // to the box.
    brush->run(act::sequence(act::delay(0.4f), act::scaleTo(0.2f, 0.2f)));
    for (auto* fading : {&lightLine, &lightCircle})
        if (*fading) (*fading)->run(act::fadeOut(1.0f));
    for (auto* blinking : {&lightPoint1, &lightPoint2})
        if (*blinking) {
            (*blinking)->stopAllActions();
            (*blinking)->run(act::fadeOut(1.0f));
        }
}

// Reached when the box has closed, or straight from playAnimation when there is no brush to award,
// so the child gets the buttons either way.
void OVNewBrushScene::showButton() {
    namespace act = eng::act;
    eng::Audio::shared().playEffect("c-pointout.mp3");
    for (const Dropping& d : kDropping) {
        auto sprite = eng::Sprite::create(d.picture);
        if (!sprite) continue;
        sprite->setPosition(d.start);
        add(sprite, d.z, d.tag);
        sprite->run(act::bounceOut(act::moveBy(1.0f, kDrop)));
    }
}

bool OVNewBrushScene::onTouchBegan(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    eng::Node* lights = childByTag(kTagLights);
    // A tap on the lights while the box is open skips the rest of the short wait.
    if (lights && isBoxOpen && lights->boundingBox().contains(p)) {
        playMove();
        return true;
    }
    for (int tag : {kTagHomeButton, kTagGameButton}) {
        // Before showButton has run there are no buttons to find, so earlier touches do nothing
        // here.
        eng::Node* button = childByTag(tag);
        if (button && button->boundingBox().contains(p)) {
            button->setScale(kPressedScale);
            eng::Audio::shared().playEffect("s-game.mp3");
        }
    }
    return true;
}

bool OVNewBrushScene::released(int tag, eng::Vec2 point) {
    eng::Node* button = childByTag(tag);
    if (!button) return false;
    // Fires only if the touch began on this button and ended on it. The scale is read before the
    // next line resets it, and that reset also happens when the finger has slid off.
    bool fire = button->boundingBox().contains(point) && isPressed(button);
    button->setScale(1.0f);
    return fire;
}

void OVNewBrushScene::leave() {
    // Stops the layer's own actions and, with the line below, the scheduled update, so no further
    // step of the show is started.
    stopAllActions();
    unscheduleAll();
}

void OVNewBrushScene::goHome() {
    auto& director = eng::Director::shared();
    // The game under the overlay may be paused; the menu must not open frozen.
    if (director.paused()) director.resume();
    director.replaceScene(ChooseStoryLayer::sceneWithSate(StateSecondMenu, true));
    leave();
}

void OVNewBrushScene::onTouchEnded(const eng::Touch& touch) {
    eng::Vec2 p = toNode(touch.location);
    if (released(kTagHomeButton, p)) goHome();
    if (released(kTagGameButton, p)) {
        auto keep = eng::refOf(this);  // removal drops the scene's hold on us
        if (offersLevels(rewardGameCode)) removeFromParent();
        leave();
    }
}
