// Decoding a scene's pictures on worker threads before its first frame: the
// same pixels as decoding them one by one, each picture once however many
// sprites show it, and a broken picture logged and counted as a miss, as it
// is when drawing decodes it.
#include <algorithm>

#include "engine/assets/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScenePictures.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets/AssetFixture.h"

namespace {

using ScenePictures = AssetFixture;

std::vector<uint8_t> png(int w, int h, uint8_t shade) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = shade, rgba[i + 1] = uint8_t(i / 4), rgba[i + 2] = 7, rgba[i + 3] = 255;
    std::vector<uint8_t> out;
    EXPECT_TRUE(eng::image::encodePng(w, h, rgba, &out));
    return out;
}

TEST_F(ScenePictures, WorkersDecodeWhatDrawingWouldEachPictureOnce) {
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    std::vector<eng::Ref<eng::Sprite>> sprites;
    for (int i = 0; i < 6; ++i) {
        std::string name = "p" + std::to_string(i) + ".png";
        put(name, png(40 + i * 13, 30 + i, uint8_t(i * 40)));
        auto s = eng::Sprite::create(name);
        ASSERT_TRUE(s);
        if (i % 2)
            sprites.back()->add(s);  // under the one before
        else
            scene->add(s);
        sprites.push_back(s);
    }
    auto twice = eng::Sprite::create("p3.png");  // the same picture again
    scene->add(twice);

    for (int threads : {4, 1}) {
        SCOPED_TRACE(threads);
        eng::TextureCache::shared().clear();
        // Fresh textures, not decoded yet.
        auto fresh = [](eng::Sprite& s, const std::string& file) {
            s.setFrame(eng::SpriteFrame::fromTexture(eng::TextureCache::shared().get(file)));
        };
        for (int i = 0; i < 6; ++i) fresh(*sprites[size_t(i)], "p" + std::to_string(i) + ".png");
        fresh(*twice, "p3.png");
        eng::setPictureDecodeThreads(threads);
        EXPECT_EQ(eng::decodeScenePictures({scene.get(), nullptr}), 6);
        for (int i = 0; i < 6; ++i) {
            const eng::Texture& t = *sprites[size_t(i)]->texture();
            ASSERT_TRUE(t.pixelsLoaded());
            int w = 0, h = 0;
            std::vector<uint8_t> want;
            ASSERT_TRUE(eng::image::decodeFile(t.path(), &w, &h, &want));
            EXPECT_EQ(t.pixels(), want) << i;
        }
        EXPECT_EQ(eng::decodeScenePictures({scene.get()}), 0);  // nothing left to do
    }
    eng::setPictureDecodeThreads(0);
}

TEST_F(ScenePictures, ABrokenPictureIsLoggedAndMissedAsWhenDrawn) {
    put("good.png", png(8, 8, 200));
    std::vector<uint8_t> bad = png(64, 64, 10);
    std::fill(bad.begin() + long(bad.size() / 2), bad.end(), 0xff);  // the header is whole
    put("bad.png", bad);
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    auto good = eng::Sprite::create("good.png"), broken = eng::Sprite::create("bad.png");
    ASSERT_TRUE(good && broken);
    scene->add(good);
    scene->add(broken);
    eng::setPictureDecodeThreads(2);
    EXPECT_EQ(eng::decodeScenePictures({scene.get()}), 2);
    eng::setPictureDecodeThreads(0);
    EXPECT_FALSE(good->texture()->pixels().empty());
    EXPECT_TRUE(broken->texture()->pixels().empty());
    EXPECT_EQ(eng::Files::shared().missCount(), 1);
    EXPECT_TRUE(std::any_of(logs_.begin(), logs_.end(), [](const std::string& l) {
        return l.find("cannot decode \"bad.png\"") != std::string::npos;
    }));
}

}  // namespace
