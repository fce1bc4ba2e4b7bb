#pragma once
// Page two of the three-in-the-morning story: the hungry monkeys. Each monkey
// jumps round the orchard when touched, and its spot waits for its jump to end.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_two : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Light1, Light2, Light3, Light4, Card2, Monkey1, Monkey2, Tears };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_two> create();
    bool init();

    // One gate per monkey: closed while that monkey jumps.
    bool monkeyOneCanTouch = true;
    bool monkeyTwoCanTouch = true;

    void cryAction();
    void monkeyOneAction();
    void monkeyTwoAction();
    void jumpEffect();
    void monkeyCanOpenTouch() { monkeyOneCanTouch = true; }
    void monkeySecondOpenTouch() { monkeyTwoCanTouch = true; }
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
};
