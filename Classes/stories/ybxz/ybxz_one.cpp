#include "stories/ybxz/ybxz_one.h"

eng::Ref<eng::Scene> ybxz_one::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<ybxz_one> ybxz_one::create() {
    return eng::create<ybxz_one>();
}

bool ybxz_one::init() {
    return Layer::init();
}
