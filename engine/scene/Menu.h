#pragma once
// Image-button menus. A Menu is a node whose MenuButton children react to
// touch: a touch that begins on an enabled button presses it (its pressed
// picture shows while the touch stays on it) and fires the button's callback
// when it ends on it. While running, the menu is a swallowing touch target at
// kDefaultPriority (before the layers' 0) and claims only touches that begin on
// one of its buttons.
#include <functional>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"

namespace eng {

class MenuButton : public Node {
  public:
    using Callback = std::function<void(MenuButton&)>;

    // Pictures by file or by atlas frame; the pressed one may be "" (then the
    // normal picture stays). Null (logged) when the normal picture is missing.
    static Ref<MenuButton> create(const std::string& normalFile, const std::string& pressedFile,
                                  Callback callback);
    static Ref<MenuButton> createWithFrames(const std::string& normalFrame,
                                            const std::string& pressedFrame, Callback callback);
    // Any sprites; `pressed` and `disabled` may be null.
    static Ref<MenuButton> createWithSprites(Ref<Sprite> normal, Ref<Sprite> pressed,
                                             Ref<Sprite> disabled, Callback callback);
    bool init(Ref<Sprite> normal, Ref<Sprite> pressed, Ref<Sprite> disabled, Callback callback);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool pressed() const { return pressed_; }
    void setPressed(bool on);
    void setCallback(Callback callback) { callback_ = std::move(callback); }
    // Fires the callback (when enabled), as a finished tap does.
    void activate();

    // Whether a design-space point lies on the button (its content rectangle).
    bool hit(Vec2 world) const;

    Sprite* normalSprite() const { return normal_.get(); }
    Sprite* pressedSprite() const { return pressedSprite_.get(); }

    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

  private:
    void showState();
    Ref<Sprite> normal_, pressedSprite_, disabled_;
    Callback callback_;
    bool enabled_ = true;
    bool pressed_ = false;
};

class Menu : public Node, public TouchTarget {
  public:
    static constexpr int kDefaultPriority = -128;

    static Ref<Menu> create(std::vector<Ref<MenuButton>> buttons = {});
    bool init(std::vector<Ref<MenuButton>> buttons);
    ~Menu() override;

    // The menu as a whole takes touches or not.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    int touchPriority() const { return priority_; }
    void setTouchPriority(int priority);

    // The topmost enabled, visible button under a design-space point, or null.
    MenuButton* buttonAt(Vec2 world) const;

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(const Touch& touch) override;
    void onTouchMoved(const Touch& touch) override;
    void onTouchEnded(const Touch& touch) override;
    void onTouchCancelled(const Touch& touch) override;

  private:
    bool shown() const;  // the menu and all its ancestors are visible
    void syncRegistration();
    Ref<MenuButton> active_;
    int priority_ = kDefaultPriority;
    bool enabled_ = true;
    bool registered_ = false;
};

}  // namespace eng
