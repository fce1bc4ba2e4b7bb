#include "drawing/OVCanvasScene.h"

eng::Ref<eng::Scene> OVCanvasScene::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<OVCanvasScene> OVCanvasScene::create() { return eng::create<OVCanvasScene>(); }

bool OVCanvasScene::init() { return Layer::init(); }
