#include "stories/zsms/ZSMS_one.h"

eng::Ref<eng::Scene> ZSMS_one::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<ZSMS_one> ZSMS_one::create() {
    return eng::create<ZSMS_one>();
}

bool ZSMS_one::init() {
    return Layer::init();
}
