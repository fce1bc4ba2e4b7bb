#include "engine/scene/Scene.h"

#include "engine/core/Director.h"
#include "engine/scene/Layer.h"

namespace eng {

bool Scene::init() {
    setContentSize(Director::shared().designSize());
    return true;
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
