/*
 * Builds one layer of sprites, labels and a menu, most of their pictures computed pixel by pixel,
 * and sets them moving. demoScene creates the layer; init adds each node with a tag and starts its
 * actions. Input then comes in through two paths: touches steer the follower, and the menu button
 * calls pressed(), which updates the counter. The handlers find their nodes through the bare
 * pointers follower_ and counter_, set in init, or by tag, so init must have succeeded before they
 * run.
 */
#include "desktop/Demo.h"

#include <algorithm>
#include <cmath>

#include "engine/action/Actions.h"
#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/core/Director.h"
#include "engine/effects/GridActions.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"

namespace eng::desktop {

namespace {

// Premultiplied RGBA8 pictures drawn in code, so the demo runs without a pack.
Ref<Texture> picture(int w, int h, const char* label, auto&& shade) {
    // Both factors are widened before the multiplication, so the byte count is not computed in
    // int. Each pixel takes four bytes.
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Color4 c = shade(x, y);
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // Each colour is scaled by its alpha with truncating division: red 200 at alpha 128 is
            // stored as 200 * 128 / 255 = 100. Opaque pixels keep their values.
            p[0] = uint8_t(c.r * c.a / 255), p[1] = uint8_t(c.g * c.a / 255);
            p[2] = uint8_t(c.b * c.a / 255), p[3] = c.a;
        }
    return Texture::fromPixels(w, h, std::move(px), label);
}

Ref<Texture> disc(int d, Color3 c, const char* label) {
    return picture(d, d, label, [&](int x, int y) {
        float r = d / 2.0f, dx = x + 0.5f - r, dy = y + 0.5f - r;
        // One pixel of soft edge: cover is the distance from the pixel's centre to the rim, held
        // to 0..1. With d = 60, pixel (59, 30) lies 29.504 from the centre, so cover is 0.496 and
        // alpha 126.
        float cover = std::clamp(r - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        return Color4{c.r, c.g, c.b, uint8_t(cover * 255)};
    });
}

Ref<Texture> button(Color3 c, const char* label) {
    return picture(200, 80, label, [&](int x, int y) {
        // A border four pixels wide on each side; 196 and 76 are the 200x80 size less four, so
        // they must change along with it.
        bool edge = x < 4 || y < 4 || x >= 196 || y >= 76;
        return edge ? Color4{60, 40, 20, 255} : Color4{c.r, c.g, c.b, 255};
    });
}

// Falls through to the drawn sky both when the file is absent and when a sprite cannot be made
// from it.
Ref<Sprite> background() {
    if (Files::shared().exists("bg3.jpg"))
        if (Ref<Sprite> s = Sprite::create("bg3.jpg")) return s;
    return Sprite::createWithTexture(picture(1024, 768, "demo sky", [](int, int y) {
        // t runs from 0 in row 0 to 149 in row 767, so red goes from 120 to 194 and green from 190
        // to 239, and neither leaves the byte range.
        auto t = uint8_t(y * 150 / 768);
        return Color4{uint8_t(120 + t / 2), uint8_t(190 + t / 3), 255, 255};
    }));
}

}  // namespace

bool DemoLayer::init() {
    if (!Layer::init()) return false;
    if (Ref<Sprite> bg = background()) {
        // The middle of the 1024x768 design canvas.
        bg->setPosition(512, 384);
        add(bg, 0, kBackground);
    }

    // A striped square, so that its turning shows.
    Ref<Sprite> spinner = Sprite::createWithTexture(picture(110, 110, "demo red", [](int x, int y) {
        bool stripe = std::abs(x - y) < 12;
        return stripe ? Color4{255, 240, 200, 255} : Color4{230, 60, 50, 255};
    }));
    spinner->setPosition(256, 420);
    // A full turn every four seconds. It runs beside the grid effects below as a separate action,
    // so neither waits for the other.
    spinner->run(act::forever(act::rotateBy(4, 360)));
    // The grid effects in turn: waves, then a shake.
    spinner->run(act::forever(act::sequence(act::gridWaves(2.0f, {12, 12}, 2, 6, true, true),
                                            act::gridShake(1.0f, {12, 12}, 4, false))));
    add(spinner, 5, kSpinner);

    if (Files::shared().exists("sticker.plist"))
        if (Ref<ParticleSystem> glitter = ParticleSystem::create("sticker.plist")) {
            glitter->setPosition(900, 300);
            add(glitter, 7, kGlitter);
        }

    Ref<Sprite> walker = Sprite::createWithTexture(disc(90, {60, 170, 80}, "demo green"));
    walker->setPosition(620, 300);
    // The two moves cancel out, so the walker is back at its start every three seconds and does
    // not drift however long it loops.
    walker->run(
        act::forever(act::sequence(act::moveBy(1.5f, {200, 0}), act::moveBy(1.5f, {-200, 0}))));
    add(walker, 5, kWalker);

    Ref<Sprite> follower = Sprite::createWithTexture(disc(60, {50, 90, 220}, "demo blue"));
    follower->setPosition(512, 560);
    // A bare pointer: the layer's child list keeps the sprite alive, so the follower must not be
    // removed while touches can still arrive.
    follower_ = follower.get();
    add(follower, 6, kFollower);

    // Atlas frames from the pack, when it is there.
    if (Files::shared().exists("brushScene.plist") &&
        SpriteFrameCache::shared().addAtlas("brushScene.plist")) {
        const char* frames[] = {"brushS1.png", "brushS8.png", "brushS13.png"};
        // Frames sit at x = 760, 850 and 940 with tags 40, 41 and 42. One that cannot be made
        // leaves its own gap and does not shift the others.
        for (int i = 0; i < 3; ++i)
            if (Ref<Sprite> s = Sprite::createWithFrame(frames[i])) {
                s->setPosition(760 + 90 * i, 560);
                add(s, 4, kSticker + i);
            }
    }

    Ref<Label> title = Label::create("Storybook 故事书", "ArialRoundedMTBold", 48);
    title->setColor(Color3::black());
    title->setPosition(512, 700);
    add(title, 10, kTitle);

    Ref<Label> counter = Label::create("presses: 0", "DejaVu Sans", 28);
    counter->setColor({40, 40, 120});
    counter->setPosition(512, 40);
    counter_ = counter.get();
    add(counter, 10, kCounter);

    Ref<MenuButton> b = MenuButton::createWithSprites(
        Sprite::createWithTexture(button({250, 190, 60}, "demo button")),
        Sprite::createWithTexture(button({200, 120, 30}, "demo button pressed")), nullptr,
        [this](MenuButton&) { pressed(); });
    b->setTag(kButton);
    Ref<Label> caption = Label::create("press me", "DejaVu Sans", 30);
    caption->setColor({60, 40, 20});
    // Measured within the button: half of its 200x80 picture.
    caption->setPosition(100, 40);
    b->add(caption, 1);
    Ref<Menu> menu = Menu::create({b});
    menu->setPosition(512, 120);
    add(menu, 20, kMenu);

    setTouchEnabled(true);
    setBackKeyEnabled(true);
    return true;
}

void DemoLayer::pressed() {
    ++presses_;
    counter_->setText("presses: " + std::to_string(presses_));
    // The button is a child of the menu, not of the layer, hence the two lookups. Both tags have
    // to stay as init set them.
    Node* b = childByTag(kMenu)->childByTag(kButton);
    // The scales are absolute, so quick repeated presses still end at 1.0 and do not add up.
    b->run(act::sequence(act::scaleTo(0.1f, 1.15f), act::scaleTo(0.1f, 1.0f)));
}

bool DemoLayer::onTouchBegan(const Touch&) {
    return true;
}

void DemoLayer::onTouchEnded(const Touch& touch) {
    // Drops a move still under way, so that only the newest touch decides where the follower goes.
    follower_->stopAllActions();
    follower_->run(act::easeOut(act::moveTo(0.4f, touch.location), 2));
}

void DemoLayer::onBackKey() {
    Director::shared().end();
}

// The scene is returned even when the layer could not be made; it is then empty.
Ref<Scene> demoScene() {
    Ref<Scene> scene = Scene::create();
    Ref<DemoLayer> layer = eng::create<DemoLayer>();
    if (layer) scene->add(layer);
    return scene;
}

}  // namespace eng::desktop
