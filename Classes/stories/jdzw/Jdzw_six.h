#pragma once
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

// Placeholder until this screen lands: an empty layer in a scene of its own.
class Jdzw_six : public eng::Layer {
  public:
    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_six> create();
    bool init();
};
