#pragma once
// Page one of the frog-in-the-well story: the view drifts down into the well
// where the frog lives with its neighbours, and the turtle comes by.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_one : public StoryPage {
  public:
    enum Id {
        Bg,
        Strip1,
        Strip2,
        Light1,
        Light2,
        Light3,
        Light4,
        Light5,
        Card3,
        Card1,
        Card2,
        Card4,
        Card5,
        Wing,
        Hand,
        Snail,
        Turtle
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_one> create();
    bool init();

    // How often the turtle's shuffle has sounded on its way in.
    int haiguiCount = 0;

    void haiguiAction();
    void haiguiEffect();
    void birdEffect();
    void handAction();
    void sanilAction();
    void haiguiShake();
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
