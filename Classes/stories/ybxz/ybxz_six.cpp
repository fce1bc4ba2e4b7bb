#include "stories/ybxz/ybxz_six.h"

eng::Ref<eng::Scene> ybxz_six::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<ybxz_six> ybxz_six::create() {
    return eng::create<ybxz_six>();
}

bool ybxz_six::init() {
    return Layer::init();
}
