#include "stories/hjhw/One_hungryTiger.h"

eng::Ref<eng::Scene> One_hungryTiger::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<One_hungryTiger> One_hungryTiger::create() { return eng::create<One_hungryTiger>(); }

bool One_hungryTiger::init() { return Layer::init(); }
