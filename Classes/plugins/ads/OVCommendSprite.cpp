/*
 * Shows a framed picture that leaves in one of two ways: the countdown runs out, or a tap flies it
 * off and sends the app's details to Java. Both ways end in remome, and a tap stops the countdown
 * so that they cannot overlap. The details come from the recommendation cached by PublicADS, not
 * from the caller, and are copied in before the sprite is set up. Touches reach the tile only
 * between onEnter and onExit.
 */
#include "plugins/ads/OVCommendSprite.h"

#include <json/json.h>

#include <cstdio>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "plugins/ads/PublicADS.h"
#include "shell/JNItools.h"

namespace act = eng::act;

namespace {

constexpr eng::Vec2 kStart{512, -600};
constexpr eng::Vec2 kShown{512, 384};
constexpr eng::Vec2 kFlownOut{640, 1548};  // off the top of the screen
constexpr float kSlide = 0.3f;
constexpr int kSeconds = 5;

constexpr int kPictureZ = 1;
constexpr int kLabelZ = 99;
constexpr eng::Vec2 kLabelAt{1000, 680};
constexpr const char* kLabelFont = "ArialRoundedMTBold";
constexpr float kLabelSize = 45;
constexpr const char* kCountdownTimer = "updateNumber";

// The longest int takes 11 characters; with the 5 around it and the terminator that makes 17, well
// inside the buffer.
std::string secondsText(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "[ %ds ]", seconds);
    return text;
}

// Keeps null apart from an empty text. textOrNull is the way back, and its pointer lasts only as
// long as the optional it came from stays unchanged.
std::optional<std::string> copyOf(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

const char* textOrNull(const std::optional<std::string>& text) {
    return text ? text->c_str() : nullptr;
}

// One JSON string, quoted and escaped by jsoncpp, so no value can change the
// structure of the text around it.
std::string quoted(const std::string& value) {
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return Json::writeString(writer, Json::Value(value));
}

}  // namespace

eng::Ref<OVCommendSprite> OVCommendSprite::CreateSpriteWithTexture(eng::Ref<eng::Texture> texture) {
    eng::Ref<OVCommendSprite> tile = eng::make<OVCommendSprite>();
    tile->Sprite::init(nullptr);
    // Never null: when the cache is missing or unreadable the fields are merely unset. The tile
    // can still appear then, but a tap sends nothing.
    eng::Ref<ADS> ads = PublicADS::sharedPublicADS()->getLocalAds();
    eng::log("get ads locads");
    tile->setAppUrl(textOrNull(ads->action));
    tile->setAppName(textOrNull(ads->title));
    tile->setAppPackage(textOrNull(ads->subtitle));
    eng::log("set msg");
    if (!tile->initSpriteWithTexture(std::move(texture))) return {};
    return tile;
}

OVCommendSprite::~OVCommendSprite() {
    if (registered) eng::Director::shared().touches().remove(this);
}

void OVCommendSprite::setAppUrl(const char* url) {
    appUrl = copyOf(url);
}
void OVCommendSprite::setAppName(const char* name) {
    appName = copyOf(name);
}
void OVCommendSprite::setAppPackage(const char* package) {
    appPackage = copyOf(package);
}

bool OVCommendSprite::initSpriteWithTexture(eng::Ref<eng::Texture> texture) {
    if (!texture) {
        eng::log("ads: no picture for the recommendation tile");
        return false;
    }
    eng::Ref<eng::Texture> frame = eng::TextureCache::shared().get(kFrame);
    if (!frame || !initWithFrame(eng::SpriteFrame::fromTexture(frame))) return false;
    setPosition(kStart);

    // Read after initWithFrame, because the frame gives the tile its size and the picture is
    // centred in it.
    eng::Size size = contentSize();
    picture = eng::Sprite::createWithTexture(std::move(texture));
    if (!picture) return false;
    picture->setPosition(size.width / 2, size.height / 2);
    add(picture, kPictureZ);

    countdown = kSeconds;
    countdownLabel = eng::Label::create(secondsText(countdown), kLabelFont, kLabelSize);
    if (!countdownLabel) return false;
    countdownLabel->setColor(eng::Color3::black());
    countdownLabel->setPosition(kLabelAt);
    add(countdownLabel, kLabelZ);

    run(act::moveTo(kSlide, kShown));
    schedule(
        kCountdownTimer, [this](float dt) { updateNumber(dt); }, 1.0f);
    return true;
}

void OVCommendSprite::updateNumber(float) {
    // Starting from 5, five ticks show 4, 3, 2, 1 and 0; the sixth finds 0 and removes the tile.
    if (countdown > 0) {
        --countdown;
        countdownLabel->setText(secondsText(countdown));
        return;
    }
    unschedule(kCountdownTimer);
    remome();
}

void OVCommendSprite::remome() {
    eng::Ref<OVCommendSprite> keep = eng::refOf(this);  // the parent may hold the last reference
    removeFromParent(true);
}

void OVCommendSprite::sendMSGDownApp() {
    // Address and name are required, the package is not. Name "A", address "u" and no package give
    // {"appname":"A","downurl":"u","apppackage":""}.
    if (!appUrl || appUrl->empty() || !appName || appName->empty()) return;
    std::string text = "{\"appname\":" + quoted(*appName) + ",\"downurl\":" + quoted(*appUrl) +
                       ",\"apppackage\":" + quoted(appPackage.value_or("")) + "}";
    JNItools::callJavaStaticStringMathod("sendMSG_downApp", text.c_str());
}

// A touch that begins on the picture is the tile's alone (it swallows what it
// claims); any other touch is left to the home menu beneath.
bool OVCommendSprite::onTouchBegan(const eng::Touch& touch) {
    if (!picture || !picture->boundingBox().contains(toNode(touch.location))) return false;
    // A second tap during the flight is still claimed, but starts no second flight, so one request
    // is sent.
    if (flying) return true;
    flying = true;
    // The countdown must not take the tile away mid-flight and lose the request.
    unschedule(kCountdownTimer);
    // remome lets go of its own hold when it returns, and sendMSGDownApp reads the members after
    // that. The hold taken inside the callback keeps the tile alive for both.
    run(act::sequence(act::moveTo(kSlide, kFlownOut), act::call([this] {
                          eng::Ref<OVCommendSprite> keep = eng::refOf(this);
                          remome();
                          sendMSGDownApp();
                      })));
    return true;
}

void OVCommendSprite::onEnter() {
    Sprite::onEnter();
    // The flag keeps the tile to one entry in the touch list; the destructor uses it to clear an
    // entry that onExit did not.
    if (!registered) {
        eng::Director::shared().touches().add(this, kTouchPriority, true, this);
        registered = true;
    }
}

void OVCommendSprite::onExit() {
    if (registered) {
        eng::Director::shared().touches().remove(this);
        registered = false;
    }
    Sprite::onExit();
}

void OVCommendSprite::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    out.emplace_back("file", kFrame);
}
