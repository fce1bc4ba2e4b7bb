#pragma once
// Page four of the frog-in-the-well story: the turtle tells of the sea. The
// page only narrates: touches neither stop nor restart its turn.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_four : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, TurtleStill, TurtleMoving };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_four> create();
    bool init();

    void wuguiAction();
    void wuiguiEffect();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
