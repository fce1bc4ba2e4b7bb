#include "stories/jdzw/Jdzw_six.h"

eng::Ref<eng::Scene> Jdzw_six::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<Jdzw_six> Jdzw_six::create() {
    return eng::create<Jdzw_six>();
}

bool Jdzw_six::init() {
    return Layer::init();
}
