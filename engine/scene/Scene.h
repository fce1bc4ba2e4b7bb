#pragma once
// The root of what the director runs: a node the size of the design canvas.
#include "engine/scene/Node.h"

namespace eng {

class Scene : public Node {
  public:
    bool init();
    static Ref<Scene> create() { return eng::create<Scene>(); }
    // A new scene around `layer` (the usual way a screen is shown); an empty
    // scene when the layer could not be built.
    static Ref<Scene> holding(Ref<Node> layer, int tag = kNoTag);
    // The class of the first layer (what traces and dumps call the scene), or "Scene".
    std::string firstLayerName() const;
};

}  // namespace eng
