#pragma once
// Page six of the three-in-the-morning story: four in the morning, and the
// monkeys clap for joy.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_six : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Hand, Light1, Light2, Card7, Card6 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_six> create();
    bool init();

    void handAction();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
