#include "stories/zsms/ZSMS_six.h"

eng::Ref<eng::Scene> ZSMS_six::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<ZSMS_six> ZSMS_six::create() {
    return eng::create<ZSMS_six>();
}

bool ZSMS_six::init() {
    return Layer::init();
}
