#include "parentread/OVParentReadScene.h"

eng::Ref<eng::Scene> OVParentReadScene::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<OVParentReadScene> OVParentReadScene::create() { return eng::create<OVParentReadScene>(); }

bool OVParentReadScene::init() { return Layer::init(); }
