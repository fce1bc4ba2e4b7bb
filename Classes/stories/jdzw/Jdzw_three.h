#pragma once
// Page three of the frog-in-the-well story: the frog puffs itself up in the
// well while the crab and the tadpole come to watch.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_three : public StoryPage {
  public:
    enum Id {
        Bg,
        Breath,
        Head,
        Crab,
        Tadpole,
        Expression,
        Strip1,
        Strip2,
        Light1,
        Light2,
        Light3,
        Card6,
        Card7
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_three> create();
    bool init();

    // The breath gate: the puff spot has its own, so it can fire while a card
    // spot is still closed.
    bool canChouqi = false;
    // How many puffs this page has blown.
    int chouqiCount = 0;

    void openTouch() override;
    void chouqiAction();
    void biaoqingAction();
    void chouqiAndBiaoqing();
    void pangxieAction();
    void kedouAction();
    void showAllLight() { showLight(); }
    void openTouchjudage() { openTouch(); }
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
