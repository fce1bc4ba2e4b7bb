#pragma once
// Page five of the fox-and-tiger story: the proud fox walks ahead of the tiger
// and the animals flee.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class Five_ProudFox : public HJHW_BaseScene {
  public:
    enum Id {
        Bg,
        Front,
        Card8,
        Card7,
        Card6,
        Card5,
        Card3,
        Card2,
        Fox,
        Smoke,
        Tiger,
        Hedgehog,
        Deer,
        Bear,
        Goat,
        Bird,
        Strip1,
        Strip2,
        BirdLight,
        TigerLight,
        FoxLight,
        GoatLight,
        BearLight,
        DeerLight,
        HedgehogLight
    };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Five_ProudFox> create();
    bool init() override;

    // Each animal leaves once a visit; its gate is cleared then and never opened again.
    bool goatCanRun = true;
    bool deerCanRun = true;
    bool hedgehogCanRun = true;
    bool bearCanRun = true;

    void tigerAndFoxRuchang();
    void birdJump();
    void yangAction();
    void xiongAction();
    void luAction();
    void ciweiAction();
    void bgIsBecomeing() { turnForward(); }
    void backBeforeScene() { turnBackward(); }

  private:
    void leave(int exit);
};
