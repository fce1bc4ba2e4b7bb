#pragma once
// Page three of the fox-and-tiger story: the fox lies to the tiger.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class Three_lieFox : public HJHW_BaseScene {
  public:
    enum Id { Bg, Card2, Card3, Fox, FoxLegs, TigerHead, TigerEyes, Strip, Light1, Light2 };
    static constexpr int kLight1Tag = 20;
    static constexpr int kLight2Tag = 21;

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Three_lieFox> create();
    bool init() override;

    void bgIsBecomeing() { turnForward(); }
    void backbefore() { turnBackward(); }

  private:
    void idle();
};
