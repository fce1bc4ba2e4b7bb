/*
 * Declares a page with a paw animation that a cue or a touch can start; tigerTouched pairs the
 * start with a delayed stop.
 */
#pragma once
// Page six of the fox-and-tiger story: the tiger understands.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class Six_End : public HJHW_BaseScene {
  public:
    enum Id { Bg, FoxLight, Card2, Card3, Strip1, Strip2, Paw, TigerLight };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Six_End> create();
    bool init() override;

    void tigerAction();
    void stopTigerAction();
    void tigerTouched();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backbefore() { turnBackward(); }
};
