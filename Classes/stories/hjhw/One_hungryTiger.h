#pragma once
// Page one of the fox-and-tiger story: the hungry tiger chases the rabbit.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class One_hungryTiger : public HJHW_BaseScene {
  public:
    enum Id {
        Bg,
        Foreground,
        Animal,
        Rabbit,
        Strip1,
        Strip2,
        Strip3,
        Light1,
        Light2,
        Light3,
        Card1,
        Card2,
        Paws
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<One_hungryTiger> create();
    bool init() override;

    // How often the animal behind the bush has run: even counts duck, odd ones peek.
    int animalCount = 0;

    void tigerZhuiRabbit();
    void tigerHandsAction();
    void rabbitShake();
    void animalRun();
    void playTheTigerEffect();
    void replaceTheNextScene() { turnForward(); }
};
