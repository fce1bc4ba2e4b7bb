// Image-button menus: which touches they claim, when buttons fire, the pressed
// picture, and their place before the layers.
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

// Opaque white pixels, four bytes each. Widening w first keeps the product from being computed in
// int.
Ref<Sprite> picture(int w, int h) {
    return Sprite::createWithTexture(
        Texture::fromPixels(w, h, std::vector<uint8_t>(size_t(w) * h * 4, 255), "button"));
}

// Sits behind the menu and claims whatever reaches it, so began counts the touches that the menu
// let through.
class Counting : public Layer {
  public:
    bool onTouchBegan(const Touch&) override {
        ++began;
        return true;
    }
    int began = 0;
};

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The director is shared by the process, so it is reset on both sides of a test to keep
        // scenes and touch receivers from leaking into the next one.
        Director::shared().reset();
        scene = Scene::create();
        layer = eng::create<Counting>();
        layer->setTouchEnabled(true);  // priority 0, claims everything
        scene->add(layer);
        // Two 100x40 buttons: one at (200, 300) (menu origin), one at (200, 400).
        a = MenuButton::createWithSprites(picture(100, 40), picture(100, 40), nullptr,
                                          [this](MenuButton&) { ++firedA; });
        // Has no pressed picture, unlike a, so that both kinds of button are covered.
        b = MenuButton::createWithSprites(picture(100, 40), nullptr, nullptr,
                                          [this](MenuButton&) { ++firedB; });
        // Relative to the menu: (0, 100) added to (200, 300) gives (200, 400).
        b->setPosition(0, 100);
        menu = Menu::create({a, b});
        // Buttons are centred on their position, so a covers x from 150 to 250 and y from 280 to
        // 320. The touch points in the tests are chosen from these bounds.
        menu->setPosition(200, 300);
        layer->add(menu);
        Director::shared().runWithScene(scene);
    }
    void TearDown() override { Director::shared().reset(); }

    // The three helpers share touch id 1, so a touch has to end before the next begins.
    void down(Vec2 p) { Director::shared().touchBegan(1, p); }
    void move(Vec2 p) { Director::shared().touchMoved(1, p); }
    void up(Vec2 p) { Director::shared().touchEnded(1, p); }

    Ref<Scene> scene;
    Ref<Counting> layer;
    Ref<Menu> menu;
    Ref<MenuButton> a, b;
    int firedA = 0, firedB = 0;
};

// One touch from start to end, with the counts expected afterwards. layerTouches is 1 when the
// menu declined the touch at its beginning.
struct Gesture {
    const char* name;
    Vec2 down;
    std::vector<Vec2> moves;
    Vec2 up;
    int firedA, firedB, layerTouches;
};

// (249, 419) is 49 right of and 19 above the centre of b, just inside its half size of 50 by 20. A
// touch that begins on a stays with the menu even when it ends elsewhere, so neither b nor the
// layer gets it. One that begins outside belongs to the layer and cannot be taken over later.
const Gesture kGestures[] = {
    {"tap on a", {200, 300}, {}, {205, 305}, 1, 0, 0},
    {"tap on b's edge", {249, 419}, {}, {249, 419}, 0, 1, 0},
    {"tap beside the buttons", {300, 300}, {}, {300, 300}, 0, 0, 1},
    {"off and back on", {200, 300}, {{400, 300}, {200, 310}}, {200, 310}, 1, 0, 0},
    {"begins on a, ends off it", {200, 300}, {{400, 300}}, {400, 300}, 0, 0, 0},
    {"begins on a, ends on b", {200, 300}, {{200, 400}}, {200, 400}, 0, 0, 0},
    {"begins off, ends on a", {400, 300}, {{200, 300}}, {200, 300}, 0, 0, 1},
};

// GoogleTest finds this through the namespace of Gesture and prints the name instead of raw bytes.
void PrintTo(const Gesture& g, std::ostream* os) {
    *os << g.name;
}

// WithParamInterface adds just the parameter, because MenuTest already brings in testing::Test.
class MenuGestures : public MenuTest, public ::testing::WithParamInterface<Gesture> {};

}  // namespace

TEST_P(MenuGestures, FireOnlyWhenTheTouchBeganAndEndedOnTheButton) {
    const Gesture& g = GetParam();
    down(g.down);
    for (Vec2 m : g.moves) move(m);
    up(g.up);
    EXPECT_EQ(firedA, g.firedA);
    EXPECT_EQ(firedB, g.firedB);
    EXPECT_EQ(layer->began, g.layerTouches) << "menus swallow the touches they claim";
    EXPECT_FALSE(a->pressed());
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuGestures, ::testing::ValuesIn(kGestures), [](const auto& i) {
    // Test names may hold only letters, digits and underscores, so "tap on b's edge" becomes
    // "tap_on_b_s_edge". The results must stay distinct.
    std::string n = i.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
});

TEST_F(MenuTest, PressedPictureShowsWhileTheTouchIsOnTheButton) {
    Sprite* normal = a->normalSprite();
    Sprite* pressed = a->pressedSprite();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(normal->visible());
    EXPECT_FALSE(pressed->visible());
    down({200, 300});
    EXPECT_TRUE(pressed->visible());
    EXPECT_FALSE(normal->visible());
    // 200 to the right of the centre is off the button, but the menu goes on following the touch,
    // so returning at (210, 300) shows the pressed picture again.
    move({400, 300});
    EXPECT_FALSE(pressed->visible());
    EXPECT_TRUE(normal->visible());
    move({210, 300});
    EXPECT_TRUE(pressed->visible());
    up({210, 300});
    EXPECT_FALSE(pressed->visible());
    EXPECT_EQ(firedA, 1);
    // Without a pressed picture the normal one stays.
    down({200, 400});
    EXPECT_TRUE(b->normalSprite()->visible());
    up({200, 400});
}

TEST_F(MenuTest, DisabledHiddenOrDetachedButtonsLetTouchesThrough) {
    a->setEnabled(false);
    down({200, 300}), up({200, 300});
    EXPECT_EQ(firedA, 0);
    EXPECT_EQ(layer->began, 1);
    a->setEnabled(true);

    menu->setVisible(false);
    down({200, 300}), up({200, 300});
    menu->setVisible(true);
    layer->setVisible(false);  // an ancestor hidden hides the menu too
    down({200, 300}), up({200, 300});
    layer->setVisible(true);
    EXPECT_EQ(firedA, 0);
    // One touch came from the disabled button, one from the hidden menu and one while the layer
    // itself was hidden, since hiding a layer does not stop its own touches.
    EXPECT_EQ(layer->began, 3);

    menu->setEnabled(false);
    down({200, 300}), up({200, 300});
    menu->setEnabled(true);
    EXPECT_EQ(layer->began, 4);

    Ref<Menu> keep = menu;
    menu->removeFromParent();
    // Leaving the scene must also take the menu off the touch list, although references to it
    // still exist.
    EXPECT_FALSE(Director::shared().touches().contains(menu.get()));
    down({200, 300}), up({200, 300});
    EXPECT_EQ(firedA, 0);
    EXPECT_EQ(layer->began, 5);
}

TEST_F(MenuTest, ClaimsBeforeLayersAtItsPriorityAndWorksWhilePaused) {
    // Even a layer that asked for an early priority of its own comes after -128.
    layer->setTouchMode(-100, false);
    Director::shared().pause();  // a pause dialog's buttons must still work
    down({200, 300}), up({200, 300});
    EXPECT_EQ(firedA, 1);
    EXPECT_EQ(layer->began, 0);
    // Lower numbers go first: -128 comes before -100, and -50 after it.
    menu->setTouchPriority(-50);  // now after the layer, which sees it first
    down({200, 300}), up({200, 300});
    EXPECT_EQ(layer->began, 1);
    Director::shared().resume();
}

TEST_F(MenuTest, ACallbackMayRemoveItsOwnMenu) {
    // Drops the fixture's references to the menu and the button while that button is still
    // handling the touch. The engine has to keep both alive until the callback returns.
    a->setCallback([this](MenuButton& self) {
        ++firedA;
        EXPECT_EQ(&self, a.get());
        menu->removeFromParent();
        menu.reset();
        a.reset();
    });
    down({200, 300}), up({200, 300});
    EXPECT_EQ(firedA, 1);
    // With the menu gone, the same spot now reaches the layer.
    down({200, 300}), up({200, 300});
    EXPECT_EQ(layer->began, 1);
}

// The normal picture is required and its absence gives a null reference. A missing pressed picture
// is allowed, as button b in the fixture shows.
TEST(MenuButtons, MissingPicturesGiveNoButton) {
    EXPECT_FALSE(MenuButton::create("no-such-button.png", "", nullptr));
    EXPECT_FALSE(MenuButton::createWithFrames("no-such-frame.png", "", nullptr));
    EXPECT_FALSE(MenuButton::createWithSprites(nullptr, nullptr, nullptr, nullptr));
}
