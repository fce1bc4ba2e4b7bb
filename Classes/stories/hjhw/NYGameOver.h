#pragma once
// The ending page of the fox-and-tiger story: the lion mascot talks, the end
// banner comes up, and the page goes home by itself.
#include "engine/scene/Scene.h"
#include "stories/hjhw/HJHW_BaseScene.h"

class NYGameOver : public HJHW_BaseScene {
  public:
    enum Id { Last, Tavi, Banner };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<NYGameOver> create();
    bool init() override;

    void taviSpriteAction(float) override;
    void setFirstFrame() override;
    void action();
    void backTwoMenu() { backHome(); }
    void backBefore() { turnBackward(); }
};
