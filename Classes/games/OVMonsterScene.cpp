#include "games/OVMonsterScene.h"

eng::Ref<eng::Scene> OVMonsterScene::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<OVMonsterScene> OVMonsterScene::create() { return eng::create<OVMonsterScene>(); }

bool OVMonsterScene::init() { return Layer::init(); }
