/*
 * Routes a touch from the dispatcher to one button and on to its callback. onTouchBegan picks a
 * button with buttonAt and holds it in active_; moves press or release it by position, and the end
 * of the touch calls activate if it still lies on the button. Menu holds the touch state, while
 * MenuButton holds the enabled and pressed flags that showState turns into one visible sprite.
 * onEnter and onExit keep the menu registered with the dispatcher while it runs.
 */
#include "engine/scene/Menu.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace eng {

// ---- MenuButton

Ref<MenuButton> MenuButton::create(const std::string& normalFile, const std::string& pressedFile,
                                   Callback callback) {
    Ref<Sprite> normal = Sprite::create(normalFile);
    if (!normal) {
        log("menu: no button without its picture '%s'", normalFile.c_str());
        return {};
    }
    Ref<Sprite> pressed = pressedFile.empty() ? Ref<Sprite>() : Sprite::create(pressedFile);
    return createWithSprites(normal, pressed, nullptr, std::move(callback));
}

Ref<MenuButton> MenuButton::createWithFrames(const std::string& normalFrame,
                                             const std::string& pressedFrame, Callback callback) {
    Ref<Sprite> normal = Sprite::createWithFrame(normalFrame);
    if (!normal) {
        log("menu: no button without its frame '%s'", normalFrame.c_str());
        return {};
    }
    Ref<Sprite> pressed =
        pressedFrame.empty() ? Ref<Sprite>() : Sprite::createWithFrame(pressedFrame);
    return createWithSprites(normal, pressed, nullptr, std::move(callback));
}

Ref<MenuButton> MenuButton::createWithSprites(Ref<Sprite> normal, Ref<Sprite> pressed,
                                              Ref<Sprite> disabled, Callback callback) {
    return eng::create<MenuButton>(std::move(normal), std::move(pressed), std::move(disabled),
                                   std::move(callback));
}

bool MenuButton::init(Ref<Sprite> normal, Ref<Sprite> pressed, Ref<Sprite> disabled,
                      Callback callback) {
    if (!normal) return false;
    setAnchor({0.5f, 0.5f});
    // The normal picture alone sets the button's size, and with it the area hit() tests; an 80 by
    // 40 picture puts every sprite at (40, 20).
    setContentSize(normal->contentSize());
    Vec2 centre{contentSize().width / 2, contentSize().height / 2};
    for (const Ref<Sprite>* s : {&normal, &pressed, &disabled})
        if (*s) {
            (*s)->setPosition(centre);
            add(*s);
        }
    normal_ = std::move(normal);
    pressedSprite_ = std::move(pressed);
    disabled_ = std::move(disabled);
    callback_ = std::move(callback);
    showState();
    return true;
}

void MenuButton::setEnabled(bool on) {
    enabled_ = on;
    // Dropped here so that a button enabled again does not come back pressed.
    if (!on) pressed_ = false;
    showState();
}

void MenuButton::setPressed(bool on) {
    pressed_ = on && enabled_;
    showState();
}

// Starts from the normal picture and swaps it only when the state has a sprite of its own: a
// disabled button without a disabled sprite still shows the normal one.
void MenuButton::showState() {
    Sprite* shown = normal_.get();
    if (!enabled_ && disabled_) shown = disabled_.get();
    if (enabled_ && pressed_ && pressedSprite_) shown = pressedSprite_.get();
    for (Sprite* s : {normal_.get(), pressedSprite_.get(), disabled_.get()})
        if (s) s->setVisible(s == shown);
}

void MenuButton::activate() {
    if (!enabled_ || !callback_) return;
    Ref<MenuButton> keep(this);  // the callback may remove the menu
    // Called through a copy, since the callback may replace callback_ with setCallback while it
    // runs.
    Callback cb = callback_;
    cb(*this);
}

bool MenuButton::hit(Vec2 world) const {
    Vec2 p = toNode(world);
    Size s = contentSize();
    return Rect(0, 0, s.width, s.height).contains(p);
}

void MenuButton::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    out.emplace_back("enabled", enabled_ ? "true" : "false");
    out.emplace_back("pressed", pressed_ ? "true" : "false");
}

// ---- Menu

Ref<Menu> Menu::create(std::vector<Ref<MenuButton>> buttons) {
    return eng::create<Menu>(std::move(buttons));
}

bool Menu::init(std::vector<Ref<MenuButton>> buttons) {
    for (auto& b : buttons)
        if (b) add(b);
    return true;
}

Menu::~Menu() {
    if (registered_) Director::shared().touches().remove(this);
}

void Menu::setEnabled(bool on) {
    enabled_ = on;
    // A held button is let go without firing; later moves and the end of that touch find active_
    // null and do nothing. The registration stays, and onTouchBegan turns new touches away.
    if (!on && active_) {
        active_->setPressed(false);
        active_.reset();
    }
}

void Menu::setTouchPriority(int priority) {
    if (priority == priority_) return;
    priority_ = priority;
    if (registered_) {
        Director::shared().touches().remove(this);
        registered_ = false;
    }
    syncRegistration();
}

void Menu::syncRegistration() {
    TouchDispatcher& t = Director::shared().touches();
    if (isRunning() && !registered_) t.add(this, priority_, true, this);
    if (!isRunning() && registered_) t.remove(this);
    registered_ = isRunning();
}

void Menu::onEnter() {
    Node::onEnter();
    syncRegistration();
}

void Menu::onExit() {
    // Comes first, because syncRegistration below removes the menu only once isRunning() is false.
    Node::onExit();
    if (active_) {
        active_->setPressed(false);
        active_.reset();
    }
    syncRegistration();
}

bool Menu::shown() const {
    for (const Node* n = this; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}

MenuButton* Menu::buttonAt(Vec2 world) const {
    const auto& kids = children();
    // Backwards through the drawing order, so the button drawn last wins where two overlap;
    // children that are not buttons are skipped.
    for (size_t i = kids.size(); i-- > 0;) {
        auto* b = dynamic_cast<MenuButton*>(kids[i].get());
        if (b && b->visible() && b->enabled() && b->hit(world)) return b;
    }
    return nullptr;
}

bool Menu::onTouchBegan(const Touch& touch) {
    // A second finger is refused while a button is held.
    if (!enabled_ || active_ || !shown()) return false;
    MenuButton* b = buttonAt(touch.location);
    if (!b) return false;
    active_ = Ref<MenuButton>(b);
    active_->setPressed(true);
    return true;
}

void Menu::onTouchMoved(const Touch& touch) {
    if (active_) active_->setPressed(active_->hit(touch.location));
}

void Menu::onTouchEnded(const Touch& touch) {
    if (!active_) return;
    // Taken out of active_ before anything is called, so the callback meets a menu ready for a new
    // touch. The local handle keeps the button alive until the end.
    Ref<MenuButton> b = std::move(active_);
    active_.reset();
    // A button disabled or taken out of the menu while held does not fire.
    bool on = b->enabled() && b->hit(touch.location) && b->parent() == this;
    b->setPressed(false);
    if (on) b->activate();
}

void Menu::onTouchCancelled(const Touch&) {
    if (!active_) return;
    active_->setPressed(false);
    active_.reset();
}

}  // namespace eng
