#include "engine/scene/Scene.h"

#include "engine/core/Director.h"
#include "engine/scene/Layer.h"

namespace eng {

bool Scene::init() {
    setContentSize(Director::shared().designSize());
    return true;
}

Ref<Scene> Scene::holding(Ref<Node> layer, int tag) {
    Ref<Scene> s = create();
    if (s && layer) s->add(std::move(layer), 0, tag);
    return s;
}

std::string Scene::firstLayerName() const {
    // Insertion order, not drawing order: the layer the scene was built around.
    const Node* first = nullptr;
    for (const auto& c : children())
        if (dynamic_cast<const Layer*>(c.get())) {
            first = c.get();
            break;
        }
    return first ? first->typeName() : typeName();
}

}  // namespace eng
