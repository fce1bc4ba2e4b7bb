// An offscreen picture is drawn again only when what it shows changed, or when
// the device no longer holds it; otherwise the picture taken before stands.
#include <gtest/gtest.h>

#include "EffectsFixture.h"
#include "engine/effects/Snapshot.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

// The fake device, able to lose its pictures.
struct Forgetful : fx::FakeGraphics {
    bool keeps = true;
    bool holds(const Texture& picture) override { return keeps && FakeGraphics::holds(picture); }
};

class SnapshotTest : public fx::EffectsTest {};

}  // namespace

TEST_F(SnapshotTest, APictureIsDrawnAgainOnlyWhenItsDrawingChanges) {
    Forgetful gpu;
    Graphics::setCurrent(&gpu);
    Ref<Texture> a = Texture::fromPixels(2, 2, std::vector<uint8_t>(16, 255), "a");
    Ref<Texture> b = Texture::fromPixels(2, 2, std::vector<uint8_t>(16, 9), "b");
    Ref<Sprite> s = Sprite::createWithTexture(a);
    s->setPosition(20, 20);
    Snapshot shot;
    auto take = [&](int w = 64, Color4F clear = {0, 0, 0, 1}) {
        return shot.take(w, 64, clear,
                         [&](Drawer& d) { s->visit(d, Affine::identity(), 255, Color3::white()); });
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool drawn;
    } steps[] = {
        {"first", [] {}, true},
        {"nothing changed", [] {}, false},
        {"moved", [&] { s->setPosition(21, 20); }, true},
        {"still", [] {}, false},
        {"another texture",
         [&] {
             s = Sprite::createWithTexture(b);
             s->setPosition(21, 20);
         },
         true},
        {"its pixels changed", [&] { b->setPixels(std::vector<uint8_t>(16, 7)); }, true},
        {"tinted", [&] { s->setOpacity(100); }, true},
        {"the device lost it", [&] { gpu.keeps = false; }, true},
        {"held again", [&] { gpu.keeps = true; }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        gpu.pictures.clear();
        ASSERT_TRUE(take());
        EXPECT_EQ(gpu.pictures.size(), step.drawn ? 1u : 0u);
        ASSERT_TRUE(shot.texture());
    }
    // Another size or clear colour is another picture.
    gpu.pictures.clear();
    EXPECT_TRUE(take(65));
    EXPECT_TRUE(take(65, {1, 1, 1, 1}));
    EXPECT_EQ(gpu.pictures.size(), 2u);
    // A failed picture is not taken for the one shown.
    gpu.fail = true;
    EXPECT_FALSE(take(66));
    gpu.fail = false;
    gpu.pictures.clear();
    EXPECT_TRUE(take(66));
    EXPECT_EQ(gpu.pictures.size(), 1u);
    // Cleared, nothing is kept.
    shot.clear();
    EXPECT_FALSE(shot.texture());
    gpu.pictures.clear();
    EXPECT_TRUE(take(66));
    EXPECT_EQ(gpu.pictures.size(), 1u);
}
