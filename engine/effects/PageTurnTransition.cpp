#include "engine/effects/PageTurnTransition.h"

#include <cmath>

#include "engine/core/Director.h"

namespace eng {

Ref<PageTurnTransition> PageTurnTransition::create(float duration, Ref<Scene> scene,
                                                   bool backwards) {
    return eng::create<PageTurnTransition>(duration, std::move(scene), backwards);
}

bool PageTurnTransition::init(float duration, Ref<Scene> scene, bool backwards) {
    if (!TransitionScene::init(duration, std::move(scene))) return false;
    backwards_ = backwards;
    return true;
}

void PageTurnTransition::drawTransition(Drawer& drawer, const Affine& world, float t) {
    Scene* under = backwards_ ? outgoing() : incoming();
    Scene* page = backwards_ ? incoming() : outgoing();
    float bend = bendAt(t);
    drawScene(under, drawer, world);
    if (!page || bend >= 1) return;

    Size design = Director::shared().designSize();
    if (!curl_ || !(curl_->page() == design)) curl_ = std::make_unique<PageCurl>(design);
    int w = int(std::ceil(design.width)), h = int(std::ceil(design.height));
    // Two captures at most, so the drawing function needs no memory of its own.
    struct PageShot {
        Scene* page;
        Affine toPicture;
    } shot{page, Affine::scaling(w / design.width, h / design.height)};
    bool pictured = !Snapshot::busy() && page_.take(w, h, {0, 0, 0, 1}, [this, &shot](Drawer& d) {
        drawScene(shot.page, d, shot.toPicture);
    });
    if (!pictured) {
        // Only the part of the page before the fold, where it crosses the middle.
        Vec2 n = curl_->normal();
        float foldX = (curl_->offset(bend) - n.y * design.height / 2) / n.x;
        if (foldX <= 0) return;
        drawer.pushClip(world.applyToRect({0, 0, std::min(foldX, design.width), design.height}));
        drawScene(page, drawer, world);
        drawer.popClip();
        return;
    }
    curl_->shapeAt(bend);
    // Scenes are drawn in design space, where the page's space is the world's.
    drawer.curledPage(page_.texture().get(), *curl_, world, BlendMode::premultiplied());
}

}  // namespace eng
