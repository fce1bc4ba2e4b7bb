#pragma once
// Page five of the frog-in-the-well story: the frog wonders about the sea
// while the view wanders round the well.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_five : public StoryPage {
  public:
    enum Id { Bg, Frog, Strip1, Strip2, Light };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_five> create();
    bool init();

    void playTheFirstWordAndMusic();
    void qingwaAction();
    void playTheSecondWordAndMusic1();
    void bgChange();
    void showAllLight() { showLight(); }
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
