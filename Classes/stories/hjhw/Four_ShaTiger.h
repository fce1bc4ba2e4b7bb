#pragma once
// Page four of the fox-and-tiger story: the tiger wonders, and the fox can run off.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class Four_ShaTiger : public HJHW_BaseScene {
  public:
    enum Id {
        Bg,
        Light1,
        Light2,
        Strip1,
        Strip2,
        Strip3,
        Card2,
        Card3,
        Bg2,
        TigerEye,
        Fox,
        Wenhao1,
        Wenhao2
    };
    static constexpr int kLight2Tag = 100;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Four_ShaTiger> create();
    bool init() override;

    // The fox runs off once a visit: cleared when it does, never opened again.
    bool foxCanRun = true;

    void tigerAction();
    void showWenhaoFirst();
    void showWenhaoSecond();
    void foxIsRun();
    void bgIsBecomeingha() { turnForward(); }
    void backBefore() { turnBackward(); }
};
