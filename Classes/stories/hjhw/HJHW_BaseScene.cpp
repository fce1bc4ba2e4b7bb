/*
 * Supplies the start-up, the way home and the small drawing helpers that the story's pages share.
 * A page's init calls this one first and stops if it fails, then builds its own tables. Going home
 * takes two steps: backHome claims the exit and arms a timer, and backHomeDeley leaves when it
 * fires.
 */
#include "stories/hjhw/HJHW_BaseScene.h"

#include "engine/action/Actions.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace act = eng::act;

namespace {
constexpr const char* kLight = "lightseven.png";
constexpr int kLightZ = 100;
constexpr int kZibanZ = 51;
constexpr float kShownBezier = 2.0f;
}  // namespace

bool HJHW_BaseScene::init() {
    if (!initPage(Book::Hjhw)) return false;
    loadAtlas(StoryBook::of(Book::Hjhw).atlas);
    makeButtons();
    setBackKeyEnabled(true);
    return true;
}

void HJHW_BaseScene::backHome() {
    // When beginLeaving returns false, no timer is armed and the call has no further effect.
    if (!beginLeaving()) return;
    scheduleOnce(
        "backHomeDeley", [this](float) { backHomeDeley(); }, kHomeDelay);
}

void HJHW_BaseScene::backHomeDeley() {
    leaveForHome();
}

void HJHW_BaseScene::showAllLight(eng::Node* sprite) {
    pulseLight(sprite);
}

eng::Sprite* HJHW_BaseScene::showLightSprite(eng::Vec2 point, float delay, int tag) {
    eng::Ref<eng::Sprite> light = eng::Sprite::create(kLight);
    // A missing picture still yields a sprite, so the caller gets a node it can register and the
    // delayed call has something to act on.
    if (!light) light = eng::Sprite::createEmpty();
    light->setPosition(point);
    light->setVisible(false);
    add(light, kLightZ, tag);
    light->run(act::sequence(act::delay(delay),
                             act::call([this](eng::Node* self) { showAllLight(self); })));
    // The pointer is borrowed: the local Ref ends here, and the page that the light was added to
    // keeps it.
    return light.get();
}

void HJHW_BaseScene::manySpriteShow(const std::string& name, int tag, eng::Vec2 point, int z) {
    eng::Ref<eng::Sprite> s = eng::Sprite::createWithFrame(name);
    if (!s) return;
    s->setPosition(point);
    add(s, z, tag);
}

eng::Sprite* HJHW_BaseScene::runZibanAction(const std::string& name, eng::Vec2 point, int tag) {
    eng::Ref<eng::Sprite> s = eng::Sprite::createWithFrame(name);
    if (!s) return nullptr;
    s->setPosition(point);
    s->setVisible(false);
    add(s, kZibanZ, tag);
    return s.get();
}

void HJHW_BaseScene::bezierPos(int tag, eng::Vec2 control1, eng::Vec2 control2, eng::Vec2 end,
                               float duration, int mode) {
    eng::Node* n = childByTag(tag);
    if (!n) {
        eng::log("story: %s has no child with tag %d to move", pageName().c_str(), tag);
        return;
    }
    // Mode 1 ignores duration and uses kShownBezier; a mode other than 0 or 1 leaves the node
    // where it is.
    if (mode == 0) {
        n->run(act::bezierTo(duration, control1, control2, end));
    } else if (mode == 1) {
        n->run(act::sequence(act::show(), act::bezierTo(kShownBezier, control1, control2, end)));
    }
}

void HJHW_BaseScene::stopAll() {
    eng::Audio::shared().stopAllEffects();
    unscheduleAll();
}
