#pragma once
// Page three of the three-in-the-morning story: a monkey throws a stone that
// knocks a bundle open; another shakes a stone in its hand.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_three : public StoryPage {
  public:
    enum Id {
        Bg,
        Strip1,
        Strip2,
        Strip3,
        Bundle,
        Light1,
        Light2,
        Card1,
        Card3,
        Stone,
        Hand,
        Thrower,
        Eye
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_three> create();
    bool init();

    void eyeAction();
    void handAction();
    void throwTheStoneAction();
    void baoAction();
    void reSavePosition();
    void monkeyShakeStoneAction();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
