#pragma once
// Page six of the snipe-and-clam story: the fisherman takes them both.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_six : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Light1, Light2, Card7, Card8 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_six> create();
    bool init();

    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
