// Decoding a scene's pictures on worker threads before its first frame: the
// same pixels as decoding them one by one, each picture once however many
// sprites show it, and a broken picture logged and counted as a miss, as it
// is when drawing decodes it. The pictures the frame shows go to the uploader,
// each once its pixels are taken; the hidden ones are decoded but left to
// drawing. Decodes that go on while frames are drawn take what is ready a
// little at a time, still in drawing order, and one dropped half way leaves
// its pictures as they were.
#include <algorithm>
#include <map>

#include <unistd.h>

#include "engine/assets/Image.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScenePictures.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/assets/AssetFixture.h"

namespace {

using ScenePictures = AssetFixture;

// The picture is opaque, so premultiplying would change none of its bytes. `shade` fills red and
// the pixel's index, wrapping at 256, fills green, so pictures made with different shades differ
// even where their sizes agree.
std::vector<uint8_t> png(int w, int h, uint8_t shade) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = shade, rgba[i + 1] = uint8_t(i / 4), rgba[i + 2] = 7, rgba[i + 3] = 255;
    std::vector<uint8_t> out;
    EXPECT_TRUE(eng::image::encodePng(w, h, rgba, &out));
    return out;
}

// Seven sprites over six files: each odd sprite hangs under the even one before it, so the walk
// has to go down into children, and `twice` shows p3.png a second time.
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
        // Without an empty cache the second pass would get back the textures the first one
        // decoded, and there would be nothing left for the single thread to do.
        eng::TextureCache::shared().clear();
        // Fresh textures, not decoded yet.
        auto fresh = [](eng::Sprite& s, const std::string& file) {
            s.setFrame(eng::SpriteFrame::fromTexture(eng::TextureCache::shared().get(file)));
        };
        for (int i = 0; i < 6; ++i) fresh(*sprites[size_t(i)], "p" + std::to_string(i) + ".png");
        fresh(*twice, "p3.png");
        eng::setPictureDecodeThreads(threads);
        // The null stands for a scene that is not there and has to be passed over. Seven sprites
        // give 6, because p3.png counts once.
        EXPECT_EQ(eng::decodeScenePictures({scene.get(), nullptr}), 6);
        for (int i = 0; i < 6; ++i) {
            const eng::Texture& t = *sprites[size_t(i)]->texture();
            // This comes before `pixels()`, which decodes on demand: asking for the pixels first
            // would make the comparison below hold even if no worker had run.
            ASSERT_TRUE(t.pixelsLoaded());
            int w = 0, h = 0;
            std::vector<uint8_t> want;
            ASSERT_TRUE(eng::image::decodeFile(t.path(), &w, &h, &want));
            EXPECT_EQ(t.pixels(), want) << i;
        }
        EXPECT_EQ(eng::decodeScenePictures({scene.get()}), 0);  // nothing left to do
    }
    // The thread count is set for the whole program, not for a scene, so each test sets it back to
    // 0 when done.
    eng::setPictureDecodeThreads(0);
}

TEST_F(ScenePictures, ABrokenPictureIsLoggedAndMissedAsWhenDrawn) {
    put("good.png", png(8, 8, 200));
    std::vector<uint8_t> bad = png(64, 64, 10);
    // Sprite::create has to succeed on this file, so only the second half is overwritten; the
    // failure then comes when the pixels are decoded, not when the sprite is made.
    std::fill(bad.begin() + long(bad.size() / 2), bad.end(), 0xff);  // the header is whole
    put("bad.png", bad);
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    auto good = eng::Sprite::create("good.png"), broken = eng::Sprite::create("bad.png");
    ASSERT_TRUE(good && broken);
    scene->add(good);
    scene->add(broken);
    eng::setPictureDecodeThreads(2);
    // A picture that fails still counts as handled, hence 2 and not 1.
    EXPECT_EQ(eng::decodeScenePictures({scene.get()}), 2);
    eng::setPictureDecodeThreads(0);
    EXPECT_FALSE(good->texture()->pixels().empty());
    // Asking for the broken picture's pixels here, before the misses are counted, also shows that
    // a failed decode is not tried and counted again.
    EXPECT_TRUE(broken->texture()->pixels().empty());
    EXPECT_EQ(eng::Files::shared().missCount(), 1);
    EXPECT_TRUE(std::any_of(logs_.begin(), logs_.end(), [](const std::string& l) {
        return l.find("cannot decode \"bad.png\"") != std::string::npos;
    }));
}

// What the drawing thread is asked to do, and what each picture held then.
class Uploads : public eng::PictureUploader {
  public:
    // The state is copied during the call, since the same texture goes from not loaded to loaded
    // between `reserve` and `upload`.
    struct Call {
        bool reserve;
        std::string file;
        bool loaded, empty;
    };
    void reserve(const eng::Texture& t) override {
        calls.push_back({true, t.file(), t.pixelsLoaded(), false});  // pixels() would decode
    }
    void upload(const eng::Texture& t) override {
        // Braces evaluate their items left to right, so `pixelsLoaded()` is read before `pixels()`
        // could decode anything and hide a picture sent up too early.
        calls.push_back({false, t.file(), t.pixelsLoaded(), t.pixels().empty()});
    }
    std::vector<Call> calls;
};

TEST_F(ScenePictures, TheShownPicturesGoUpOnceDecodedAndTheHiddenStayForDrawing) {
    // file, what hides it (if anything), and whether the frame shows it.
    struct Case {
        const char* file;
        const char* how;
        bool shown;
    };
    // `how` only labels a failure; the nodes that hide each picture are built by hand in the loop
    // below, so a new case needs a sprite there too.
    const Case cases[] = {
        {"plain.png", "", true},
        {"hidden.png", "not visible", false},
        {"under_hidden.png", "under a node that is not visible", false},
        {"clear.png", "opacity 0", false},
        {"under_clear.png", "under a node of opacity 0 that passes it on", false},
        {"under_faint.png", "under a node of opacity 0 that keeps it", true},
        {"twice.png", "hidden once, shown once", true},
        {"broken.png", "", true},
    };
    for (const Case& c : cases) put(c.file, png(90, 60, 9));
    std::vector<uint8_t> bad = png(64, 64, 10);
    std::fill(bad.begin() + long(bad.size() / 2), bad.end(), 0xff);
    // Written over the sound broken.png that the loop above made along with the others.
    put("broken.png", bad);

    for (int threads : {4, 1}) {
        SCOPED_TRACE(threads);
        eng::TextureCache::shared().clear();
        // Each pass expects exactly one miss at its end; without the reset the second would see 2.
        eng::Files::shared().resetMisses();
        eng::Ref<eng::Scene> scene = eng::Scene::create();
        auto sprite = [](const char* file) { return eng::Sprite::create(file); };
        scene->add(sprite("plain.png"));
        auto hidden = sprite("hidden.png");
        hidden->setVisible(false);
        scene->add(hidden);
        auto hider = eng::Node::create();
        hider->setVisible(false);
        hider->add(sprite("under_hidden.png"));
        scene->add(hider);
        auto clear = sprite("clear.png");
        clear->setOpacity(0);
        scene->add(clear);
        // Both nodes have opacity 0 and differ only in cascading: `passes` hands its opacity to
        // its child, which vanishes, while `keeps` leaves its child drawn.
        auto passes = eng::Node::create(), keeps = eng::Node::create();
        passes->setOpacity(0);
        passes->setCascadeOpacity(true);
        passes->add(sprite("under_clear.png"));
        keeps->setOpacity(0);
        keeps->add(sprite("under_faint.png"));
        scene->add(passes);
        scene->add(keeps);
        // The hidden sprite is added before the shown one, so a picture may not be written off on
        // the first sprite that shows it.
        auto twiceHidden = sprite("twice.png");
        twiceHidden->setVisible(false);
        scene->add(twiceHidden);
        scene->add(sprite("twice.png"));
        scene->add(sprite("broken.png"));

        eng::setPictureDecodeThreads(threads);
        Uploads uploads;
        // Nine sprites show eight files, and all eight are decoded, hidden ones included; what is
        // hidden matters only to the uploader.
        EXPECT_EQ(eng::decodeScenePictures({scene.get()}, &uploads), int(std::size(cases)));
        eng::setPictureDecodeThreads(0);

        std::map<std::string, int> uploaded;
        for (const Uploads::Call& call : uploads.calls) {
            SCOPED_TRACE(call.file);
            if (call.reserve) {
                EXPECT_FALSE(call.loaded) << "room is made only while the pixels are not in";
            } else {
                EXPECT_TRUE(call.loaded);
                // A broken picture is sent up as well: it counts as loaded, but with no pixels.
                EXPECT_EQ(call.empty, call.file == "broken.png");
                ++uploaded[call.file];
            }
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.file) + ", " + c.how);
            // Hidden pictures must be decoded too. A file with no upload call reads as 0 in the
            // count below, because the map adds it on lookup.
            EXPECT_TRUE(eng::TextureCache::shared().get(c.file)->pixelsLoaded());
            // One by one, drawing decodes and uploads them, as it always did.
            EXPECT_EQ(uploaded[c.file], threads > 1 && c.shown ? 1 : 0);
        }
        EXPECT_EQ(eng::Files::shared().missCount(), 1);
    }
}

TEST_F(ScenePictures, BrokenPicturesAreLoggedInDrawingOrderWhicheverIsDecodedFirst) {
    // 1,200 pixels against 60,000: the picture drawn second is the first to be decoded, so lines
    // logged as each decode ended could come out in the wrong order.
    std::vector<uint8_t> small = png(40, 30, 1), big = png(300, 200, 2);
    std::fill(small.begin() + long(small.size() / 2), small.end(), 0xff);
    std::fill(big.begin() + long(big.size() / 2), big.end(), 0xff);
    put("first.png", small);
    put("second.png", big);  // decoded first: the biggest go first
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    scene->add(eng::Sprite::create("first.png"));
    scene->add(eng::Sprite::create("second.png"));
    eng::setPictureDecodeThreads(2);
    Uploads uploads;
    EXPECT_EQ(eng::decodeScenePictures({scene.get()}, &uploads), 2);
    eng::setPictureDecodeThreads(0);
    std::vector<std::string> said;
    for (const std::string& l : logs_)
        if (l.find("texture: cannot decode") != std::string::npos) said.push_back(l);
    // Stops here if a line is absent, as the checks below index both.
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[0].find("first.png"), std::string::npos);
    EXPECT_NE(said[1].find("second.png"), std::string::npos);
}

TEST_F(ScenePictures, ADecodeGoingOnTakesPicturesAddedEarlyAndLateOnceInDrawingOrder) {
    for (int i = 0; i < 4; ++i) put("q" + std::to_string(i) + ".png", png(120 + i, 80, uint8_t(i)));
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    scene->add(eng::Sprite::create("q0.png"));
    auto hidden = eng::Sprite::create("q1.png");
    hidden->setVisible(false);
    scene->add(hidden);
    for (int threads : {4, 1}) {
        SCOPED_TRACE(threads);
        eng::TextureCache::shared().clear();
        for (auto& c : scene->children())
            static_cast<eng::Sprite&>(*c).setFrame(eng::SpriteFrame::fromTexture(
                eng::Texture::fromFile(static_cast<eng::Sprite&>(*c).texture()->file())));
        eng::setPictureDecodeThreads(threads);
        Uploads uploads;
        {
            eng::PictureDecode decode;
            // Asked for before the screen is shown, then again once it is,
            // with what it added meanwhile.
            EXPECT_EQ(decode.add({scene.get()}, false), 2);
            decode.start();
            scene->add(eng::Sprite::create("q2.png"));
            scene->add(eng::Sprite::create("q3.png"));
            EXPECT_EQ(decode.add({scene.get(), nullptr}, true), 2);
            int calls = 1;
            while (!decode.takeReady(&uploads, 0)) {
                ++calls;
                usleep(200);
            }
            EXPECT_TRUE(decode.done());
            if (threads == 1) {
                EXPECT_EQ(calls, 4);  // one decode a call
            }
        }
        std::vector<std::string> sent;
        for (const Uploads::Call& call : uploads.calls)
            if (!call.reserve) sent.push_back(call.file);
        if (threads > 1)
            EXPECT_EQ(sent, (std::vector<std::string>{"q0.png", "q2.png", "q3.png"}));
        else
            EXPECT_TRUE(sent.empty());  // drawing sends them, as it always did
        for (auto& c : scene->children()) {
            const eng::Texture& t = *static_cast<eng::Sprite&>(*c).texture();
            ASSERT_TRUE(t.pixelsLoaded()) << t.file();
            int w = 0, h = 0;
            std::vector<uint8_t> want;
            ASSERT_TRUE(eng::image::decodeFile(t.path(), &w, &h, &want));
            EXPECT_EQ(t.pixels(), want) << t.file();
        }
        while (scene->children().size() > 2) scene->remove(scene->children().back().get());
    }
    eng::setPictureDecodeThreads(0);
}

TEST_F(ScenePictures, ADecodeDroppedHalfWayLeavesItsPicturesToDrawing) {
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    for (int i = 0; i < 8; ++i) {
        std::string name = "big" + std::to_string(i) + ".png";
        put(name, png(400, 300, uint8_t(i)));
        scene->add(eng::Sprite::create(name));
    }
    eng::setPictureDecodeThreads(4);
    {
        eng::PictureDecode decode;
        EXPECT_EQ(decode.add({scene.get()}, true), 8);
        decode.start();
    }  // the decodes under way finish; the rest never start
    eng::setPictureDecodeThreads(0);
    for (auto& c : scene->children()) {
        const eng::Texture& t = *static_cast<eng::Sprite&>(*c).texture();
        EXPECT_FALSE(t.pixelsLoaded());
        EXPECT_EQ(t.pixels().size(), 400u * 300 * 4);  // drawing decodes it as before
    }
}

}  // namespace
