#pragma once
// Page three of the snipe-and-clam story: the bird snatches at the clam, the
// mud flies, and the clam shuts on its beak.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_three : public StoryPage {
  public:
    enum Id {
        Bg,
        Splash,
        Bird,
        Mud,
        ClamOpen,
        ClamShut,
        ClamShutFront,
        BeakMud,
        Strip1,
        Strip2,
        Light,
        Card4
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_three> create();
    bool init();

    void openTouchjudage() { openTouch(); }
    void niqiuShakeAction();
    void repleaceKeAction();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
