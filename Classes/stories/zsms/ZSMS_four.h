#pragma once
// Page four of the three-in-the-morning story: the keeper counts out the nuts
// and glances aside three times.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_four : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Eye, Light, Card4 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_four> create();
    bool init();

    void eyeLeftAction();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
