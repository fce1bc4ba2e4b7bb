#include "home/ChooseStoryLayer.h"

// Placeholder until the home menu lands: an empty home layer.
eng::Ref<eng::Scene> ChooseStoryLayer::sceneWithSate(int, bool) {
    auto scene = eng::Scene::create();
    if (auto layer = create()) scene->add(layer);
    return scene;
}

eng::Ref<ChooseStoryLayer> ChooseStoryLayer::create() { return eng::create<ChooseStoryLayer>(); }

bool ChooseStoryLayer::init() { return Layer::init(); }
