#pragma once
// Page one of the three-in-the-morning story: the keeper and his monkeys. The
// background drifts in from close up while the eyes of the keeper and of a
// monkey keep glancing about.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_one : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Light, Card1, Monkey, KeeperEyes, MonkeyEyeA, MonkeyEyeB };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_one> create();
    bool init();

    void eyeAction();
    void monkeyEyeAction();
    void monkeyAction();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
