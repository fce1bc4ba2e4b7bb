#pragma once
// Page five of the three-in-the-morning story: three nuts in the morning. A
// touched nut falls, flies off and is back in its place 0.6 s later.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_five : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Nut, Eyes, Light1, Light2, Light3, Light4, Card5 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_five> create();
    bool init();

    void theFirstAction();
    void secondAction();
    void resavePosition();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
