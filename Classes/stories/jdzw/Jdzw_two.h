#pragma once
// Page two of the frog-in-the-well story: the turtle waddles up to the well and
// the frog looks it over.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_two : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, LightA, LightB, Card1, Card4, Eye, Turtle };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_two> create();
    bool init();

    // How often the turtle's shuffle has sounded on its way.
    int haiguiCount = 0;

    void haiguideAction();
    void haiguiEffect();
    void eyeActions();
    void showAllLight() { showLight(); }
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
