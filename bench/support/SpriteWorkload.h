#pragma once
// The sprite benchmarks' workload, the same on every host: N 8x8 sprites from one
// 64x64 atlas, spread over the 1024x768 screen, each moving back and forth by 16 px
// and turning 180°/s through one repeating action.
#include <cstdint>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

namespace eng::bench {

constexpr int kW = 1024, kH = 768, kSheet = 64, kCell = 8;
constexpr float kDt = 1.0f / 60;
constexpr float kMove = 16, kHalfPeriod = 0.5f, kTurn = 180;  // px, s, degrees per second

inline eng::Ref<eng::Texture> spriteSheet() {
    std::vector<uint8_t> px(size_t(kSheet) * kSheet * 4);
    for (int y = 0; y < kSheet; ++y)
        for (int x = 0; x < kSheet; ++x) {
            uint8_t* p = &px[(size_t(y) * kSheet + x) * 4];
            int cell = (y / kCell) * (kSheet / kCell) + x / kCell;
            p[0] = uint8_t(cell * 53), p[1] = 200, p[2] = uint8_t(cell * 97), p[3] = 255;
        }
    return eng::Texture::fromPixels(kSheet, kSheet, std::move(px), "bench sheet");
}

inline eng::Vec2 spritePlace(int i) {
    return {float((i * 37) % (kW - 48) + 24), float((i * 53) % (kH - 16) + 8)};
}

inline eng::Rect spriteCell(int i) {
    constexpr int perRow = kSheet / kCell;
    int c = i % (perRow * perRow);
    return {float(c % perRow * kCell), float(c / perRow * kCell), kCell, kCell};
}

// The scene of n such sprites, their actions running.
inline eng::Ref<eng::Scene> spriteScene(const eng::Ref<eng::Texture>& sheet, int n) {
    namespace act = eng::act;
    eng::Ref<eng::Scene> scene = eng::Scene::create();
    for (int i = 0; i < n; ++i) {
        eng::Rect r = spriteCell(i);
        eng::Ref<eng::Sprite> s =
            eng::Sprite::createWithFrame(eng::SpriteFrame::make(sheet, r, false, {}, r.size, ""));
        s->setPosition(spritePlace(i));
        s->run(act::forever(act::spawn(act::sequence(act::moveBy(kHalfPeriod, {kMove, 0}),
                                                     act::moveBy(kHalfPeriod, {-kMove, 0})),
                                       act::rotateBy(2 * kHalfPeriod, kTurn * 2 * kHalfPeriod))));
        scene->add(s);
    }
    return scene;
}

}  // namespace eng::bench
