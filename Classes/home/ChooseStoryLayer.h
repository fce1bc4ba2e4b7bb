#pragma once
// The home menu: the carousel of story books, the second menus and the corner
// buttons. Every screen goes home through sceneWithSate.
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

// The home page to show when the home scene is built.
enum State {
    StateCarousel = 0,
    StateSecondMenu = 1,
};

class ChooseStoryLayer : public eng::Layer {
public:
    static eng::Ref<eng::Scene> sceneWithSate(int state, bool withEntrance);
    static eng::Ref<ChooseStoryLayer> create();
    bool init();
};
