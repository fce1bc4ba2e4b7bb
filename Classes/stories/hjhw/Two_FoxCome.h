#pragma once
// Page two of the fox-and-tiger story: the fox comes.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class Two_FoxCome : public HJHW_BaseScene {
  public:
    enum Id { Bg, FoxEyes, Strip1, Strip2, Card2, Card3, Light1, Light2 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Two_FoxCome> create();
    bool init() override;

    void foxAction();
    void repleaceTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
