#include "stories/jdzw/Jdzw_one.h"

eng::Ref<eng::Scene> Jdzw_one::scene() {
    auto s = eng::Scene::create();
    if (auto layer = create()) s->add(layer);
    return s;
}

eng::Ref<Jdzw_one> Jdzw_one::create() {
    return eng::create<Jdzw_one>();
}

bool Jdzw_one::init() {
    return Layer::init();
}
