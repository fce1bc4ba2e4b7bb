#pragma once
// Page six of the frog-in-the-well story: the frog climbs out and sees how big
// the world is.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_six : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Light, Card5 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_six> create();
    bool init();

    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
