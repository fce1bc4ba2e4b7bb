#pragma once
// Page one of the snipe-and-clam story: the river bank pans into view, the big
// bird comes out and the small one hops over. It sits on the fox-and-tiger base
// but lays itself out as a plain page, with this story's buttons and a home
// that does not wait.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class ybxz_one : public HJHW_BaseScene {
  public:
    enum Id { Bg, Strip1, Strip2, BigBird, SmallBird, Light1, Light2, Card1, Card2 };
    static constexpr int kLight1Tag = 20;
    static constexpr int kLight2Tag = 21;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_one> create();
    bool init() override;

    void onBackKey() override { goHome(); }
    void requestHome() override { goHome(); }

    void openTouchjudage() { openTouch(); }
    void bigBirdAction();
    void smallBirdAction();
    // The word cards bring the gate back the moment they are up.
    void showBirdCard();
    void showFishCard();
    void bgIsBecomeingTheNext() { turnForward(); }

  private:
    void showCardAndReopen(int card);
};
