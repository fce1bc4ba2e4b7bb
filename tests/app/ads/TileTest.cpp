// The recommended-app tile in the home menu: the show gate, the slide-in, the
// countdown, taps, and the download request handed to the Java side.
#include <algorithm>

#include "AdsFixture.h"
#include "engine/assets/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "home/ChooseStoryLayer.h"
#include "plugins/ads/OVCommendSprite.h"

namespace {

// The picture (600 x 400) sits in the middle of the tile (1100 x 740) shown at
// (512, 384), 0.93 wide: it covers x 233..791, y 184..584 on screen.
constexpr eng::Vec2 kOnPicture{300, 250};
// Inside the tile but left of the picture, over the carousel's left book.
constexpr eng::Vec2 kBesidePicture{100, 400};

}  // namespace

class TileTest : public AdsTest {
  protected:
    void showHome() { run(ChooseStoryLayer::sceneWithSate(0, false)); }
    OVCommendSprite* tile() const {
        eng::Node* n = node({OVCommendSprite::kTag});
        return dynamic_cast<OVCommendSprite*>(n);
    }
    std::vector<JavaStandIn::Call> downloads() const { return java.callsOf("sendMSG_downApp"); }

    // A tile built straight from a cached recommendation, in a layer of its own.
    eng::Ref<OVCommendSprite> tileFor(const Json::Value& element) {
        cached(answerWith({element}));
        return OVCommendSprite::CreateSpriteWithTexture(
            eng::TextureCache::shared().get(ads().getAdsImgPath()));
    }
};

TEST_F(TileTest, FirstHomeMenuShowsTheFetchedAppOnceWithItsCountdown) {
    fetch(answerWith({app(1)}));
    showHome();
    wait(0.95);
    EXPECT_EQ(tile(), nullptr);
    wait(0.1);
    OVCommendSprite* t = tile();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(logged("path: " + ads().getAdsImgPath()));
    EXPECT_TRUE(logged("show net file"));
    EXPECT_EQ(t->zOrder(), OVCommendSprite::kZOrder);
    EXPECT_FLOAT_EQ(t->scaleX(), 0.93f);
    EXPECT_FLOAT_EQ(t->scaleY(), 1.0f);
    EXPECT_EQ(t->contentSize(), (eng::Size{1100, 740}));
    EXPECT_LT(t->position().y, 384);  // still sliding up from below
    EXPECT_TRUE(eng::Director::shared().touches().contains(t));

    eng::Sprite* p = t->pictureSprite();
    EXPECT_EQ(p->contentSize(), (eng::Size{kPictureWidth, kPictureHeight}));
    EXPECT_EQ(p->position(), (eng::Vec2{550, 370}));
    EXPECT_EQ(p->zOrder(), 1);
    eng::Label* label = t->label();
    EXPECT_EQ(label->text(), "[ 5s ]");
    EXPECT_EQ(label->fontName(), "ArialRoundedMTBold");
    EXPECT_FLOAT_EQ(label->fontSize(), 45);
    EXPECT_EQ(label->color(), eng::Color3::black());
    EXPECT_EQ(label->position(), (eng::Vec2{1000, 680}));
    EXPECT_EQ(label->zOrder(), 99);

    wait(0.3);
    EXPECT_EQ(t->position(), (eng::Vec2{512, 384}));
    // Built at about 1.0 s; the label steps once a second, the tile goes at six.
    for (const char* text : {"[ 4s ]", "[ 3s ]", "[ 2s ]", "[ 1s ]", "[ 0s ]"}) {
        wait(1.0);
        ASSERT_EQ(tile(), t);
        EXPECT_EQ(label->text(), text);
    }
    wait(0.6);
    EXPECT_EQ(tile(), t);
    wait(0.1);
    EXPECT_EQ(tile(), nullptr);
    EXPECT_EQ(eng::objects::live<OVCommendSprite>(), 0);
    EXPECT_TRUE(downloads().empty());

    // Back to the home menu later in the same run: no tile.
    showHome();
    wait(2.0);
    EXPECT_EQ(tile(), nullptr);
}

TEST_F(TileTest, ASecondVisitShowsNoTileEvenIfTheFirstHadNoPicture) {
    showHome();
    wait(1.5);
    EXPECT_EQ(tile(), nullptr);  // nothing downloaded yet
    cached(answerWith({app(1)}));
    eng::Director::shared().replaceScene(ChooseStoryLayer::sceneWithSate(0, false));
    wait(2.0);
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(tile(), nullptr);
    EXPECT_EQ(java.callsOf("isNetWork").size(), 2u);
}

TEST_F(TileTest, TheGateShowsNothingWithoutEveryCondition) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool pathLogged;
        const char* refusal = nullptr;  // the line that says why, if any
    };
    const Case cases[] = {
        {"no network", [this] { java.network = false; }, false},
        {"not allowed", [] { eng::Settings::shared().setBool("adsisshow", false); }, false},
        {"not downloaded in this run", [this] { ads().imageReady = false; }, false},
        {"picture file gone", [this] { std::remove(path(PublicADS::kImageFile).c_str()); }, true},
        {"picture is not a picture",
         [this] {
             writeFile(PublicADS::kImageFile, "<html>404</html>");
             allowMisses = true;
         },
         true},
        // The header is whole, so the size reads; the pixels end early.
        {"picture cut short",
         [this] {
             std::string whole = picture();
             writeFile(PublicADS::kImageFile, whole.substr(0, whole.size() / 2));
             allowMisses = true;
         },
         true, "ads: the picture does not decode whole; no tile"},
        // Larger than the tile shows sharply: refused from its header.
        {"picture too large",
         [this] { writeFile(PublicADS::kImageFile, picture(PublicADS::kMaxPictureSide + 1, 8)); },
         true, "ads: the picture of 2049x8 is refused (at most 2048x2048)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublicADS::resetSharedForTesting();
        eng::Settings::shared().reset();
        java.network = true;
        clearTrace();
        cached(answerWith({app(1)}));
        c.arrange();
        auto layer = eng::Layer::create();
        EXPECT_FALSE(ads().setADsShow(layer.get()));
        EXPECT_TRUE(layer->children().empty());
        EXPECT_EQ(logged("path: " + ads().getAdsImgPath()), c.pathLogged);
        EXPECT_FALSE(logged("show net file"));
        EXPECT_FALSE(eng::TextureCache::shared().contains(ads().getAdsImgPath()));
        if (c.refusal) {
            EXPECT_TRUE(logged(c.refusal));
        }
    }
    EXPECT_FALSE(ads().setADsShow(nullptr));
}

TEST_F(TileTest, ATapBesideThePictureLeavesTheTileAndReachesTheHomeMenu) {
    cached(answerWith({app(1)}));
    showHome();
    wait(1.5);
    OVCommendSprite* t = tile();
    ASSERT_NE(t, nullptr);
    auto* home = layerAs<ChooseStoryLayer>();
    eng::Vec2 leftBook = home->bookNodes()[0]->position();

    tap(kBesidePicture.x, kBesidePicture.y);
    wait(0.5);
    EXPECT_EQ(tile(), t);
    EXPECT_EQ(t->position(), (eng::Vec2{512, 384}));
    EXPECT_TRUE(downloads().empty());
    // The home menu took the same tap as one on its left book.
    EXPECT_NE(home->bookNodes()[0]->position(), leftBook);
}

TEST_F(TileTest, ATapOnThePictureFliesTheTileOutAndAsksForTheDownload) {
    cached(answerWith({app(1)}));
    showHome();
    wait(1.5);
    OVCommendSprite* t = tile();
    ASSERT_NE(t, nullptr);
    // A swallowing target with the next priority comes after the tile.
    struct Swallower : eng::TouchTarget {
        int touches = 0;
        bool onTouchBegan(const eng::Touch&) override { return ++touches, true; }
    } after;
    eng::Director::shared().touches().add(&after, OVCommendSprite::kTouchPriority + 1, true);

    tap(kOnPicture.x, kOnPicture.y);
    tap(kOnPicture.x, kOnPicture.y);  // a second tap while it flies changes nothing
    EXPECT_GT(t->position().y, 384);
    EXPECT_TRUE(downloads().empty());
    wait(0.4);
    EXPECT_EQ(tile(), nullptr);
    ASSERT_EQ(downloads().size(), 1u);
    EXPECT_EQ(downloads()[0].args[0],
              "{\"appname\":\"Tangram\",\"downurl\":\"http://127.0.0.1/apps/Tangram.apk\","
              "\"apppackage\":\"com.ovaleaf.tangram\"}");
    wait(6.0);
    EXPECT_EQ(downloads().size(), 1u);
    // Both taps began on the picture: they were the tile's alone.
    EXPECT_EQ(after.touches, 0);
    eng::Director::shared().touches().remove(&after);
}

TEST_F(TileTest, ATapOnThePictureOverTheCentredBookOpensNoSecondMenu) {
    cached(answerWith({app(1)}));
    showHome();
    wait(1.5);
    ASSERT_NE(tile(), nullptr);
    clearTrace();
    tap(512, 384);  // the picture's middle, over the centred book
    wait(2.0);
    EXPECT_EQ(downloads().size(), 1u);
    EXPECT_EQ(node({ChooseStoryLayer::kTagStoryEntry}), nullptr);
    EXPECT_EQ(ChooseStoryLayer::menuState, StateCarousel);
    auto played = effects();
    EXPECT_EQ(std::count(played.begin(), played.end(), "s-story.mp3"), 0);
    // With the tile gone the same tap opens the book.
    tap(512, 384);
    wait(2.0);
    EXPECT_NE(node({ChooseStoryLayer::kTagStoryEntry}), nullptr);
}

TEST_F(TileTest, TheDownloadRequestCarriesHostileValuesExactly) {
    const std::string values[] = {
        "say \"hi\"",
        "back\\slash\\",
        "\",\"downurl\":\"http://evil.example/x.apk",
        "line\nbreak\ttab\x01",
        "小熊 \xF0\x9F\x90\xBB",
        std::string(300, 'q'),  // longer than any fixed buffer
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        java.calls.clear();
        auto t = tileFor(app(1, v, "pkg." + v, server.url(kPicturePath), "http://x/" + v));
        ASSERT_TRUE(t);
        t->sendMSGDownApp();
        ASSERT_EQ(downloads().size(), 1u);
        Json::CharReaderBuilder strict;
        Json::CharReaderBuilder::strictMode(&strict.settings_);
        std::unique_ptr<Json::CharReader> reader(strict.newCharReader());
        const std::string text = downloads()[0].args[0];
        Json::Value got;
        ASSERT_TRUE(reader->parse(text.data(), text.data() + text.size(), &got, nullptr)) << text;
        ASSERT_TRUE(got.isObject());
        EXPECT_EQ(got.getMemberNames(),
                  (std::vector<std::string>{"appname", "apppackage", "downurl"}));
        EXPECT_EQ(got["appname"].asString(), v);
        EXPECT_EQ(got["downurl"].asString(), "http://x/" + v);
        EXPECT_EQ(got["apppackage"].asString(), "pkg." + v);
    }
}

TEST_F(TileTest, WithoutNameOrAddressATapOnlyRemovesTheTile) {
    Json::Value noName = app(1);
    noName.removeMember("title");
    Json::Value emptyAddress = app(1);
    emptyAddress["action"] = "";
    for (const Json::Value& element : {noName, emptyAddress}) {
        auto t = tileFor(element);
        ASSERT_TRUE(t);
        auto layer = eng::Layer::create();
        auto scene = eng::Scene::create();
        scene->add(layer);
        layer->add(t, OVCommendSprite::kZOrder, OVCommendSprite::kTag);
        if (eng::Director::shared().runningScene())
            eng::Director::shared().replaceScene(scene);
        else
            run(scene);
        wait(0.5);
        tap(kOnPicture.x, kOnPicture.y);
        wait(0.4);
        EXPECT_EQ(t->parent(), nullptr);
    }
    EXPECT_TRUE(downloads().empty());
}

TEST_F(TileTest, LeavingTheHomeMenuTakesTheTileAlong) {
    cached(answerWith({app(1)}));
    showHome();
    wait(1.5);
    ASSERT_NE(tile(), nullptr);
    auto other = eng::Scene::create();
    other->add(eng::Layer::create());
    eng::Director::shared().replaceScene(other);
    frames(2);
    EXPECT_EQ(eng::objects::live<OVCommendSprite>(), 0);
    wait(6.0);
    EXPECT_TRUE(downloads().empty());
}
