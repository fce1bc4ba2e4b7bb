#pragma once
// Page two of the snipe-and-clam story: the fisherman's hand and the mud that
// ripples as it lands.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_two : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2, Mud, Hand, Light, Card3 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_two> create();
    bool init();

    void openTouchjudage() { openTouch(); }
    void handAction();
    void niqiuAction();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }

  protected:
    void touchBegan(eng::Vec2 p) override;
};
