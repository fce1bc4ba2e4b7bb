#pragma once
// The recommended-app tile: the downloaded picture in a frame that slides up
// into the middle of the home menu, counts down five seconds and goes. A tap on
// the picture flies it out and asks the Java side to download the app.
#include <optional>
#include <string>

#include "engine/assets/Texture.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"

class OVCommendSprite : public eng::Sprite, public eng::TouchTarget {
  public:
    static constexpr int kTag = 252;
    static constexpr int kZOrder = 1000;
    static constexpr float kScaleX = 0.93f;
    // Before every other target, so the tile sees a touch first; it claims (and
    // swallows) only the touches that begin on its picture.
    static constexpr int kTouchPriority = -2147483647;
    static constexpr const char* kFrame = "plugs/ads/images/Ad_bg.png";

    // A tile around `texture` with the cached recommendation's details, or null.
    static eng::Ref<OVCommendSprite> CreateSpriteWithTexture(eng::Ref<eng::Texture> texture);
    ~OVCommendSprite() override;

    void setAppUrl(const char* url);
    void setAppName(const char* name);
    void setAppPackage(const char* package);
    bool initSpriteWithTexture(eng::Ref<eng::Texture> texture);

    void updateNumber(float dt);
    void remome();
    void sendMSGDownApp();

    bool onTouchBegan(const eng::Touch& touch) override;
    void onEnter() override;
    void onExit() override;
    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

    // For tests and tools.
    eng::Sprite* pictureSprite() const { return picture.get(); }
    eng::Label* label() const { return countdownLabel.get(); }
    int secondsLeft() const { return countdown; }
    const std::optional<std::string>& url() const { return appUrl; }
    const std::optional<std::string>& name() const { return appName; }
    const std::optional<std::string>& package() const { return appPackage; }

  private:
    eng::Ref<eng::Sprite> picture;
    std::optional<std::string> appUrl;
    std::optional<std::string> appName;
    std::optional<std::string> appPackage;
    eng::Ref<eng::Label> countdownLabel;
    int countdown = 5;

    bool registered = false;
    bool flying = false;
};
