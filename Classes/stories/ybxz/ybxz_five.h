#pragma once
// Page five of the snipe-and-clam story: the quarrel, the bird's leg kicking.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_five : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Leg, Light1, Light2, Card5, Card6 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_five> create();
    bool init();

    void openTouchjudage() { openTouch(); }
    void oneAction();
    void legAction();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
