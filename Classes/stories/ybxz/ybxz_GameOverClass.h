#pragma once
// The ending page of the snipe-and-clam story: the lion mascot talks, the end
// banner comes up, and the page goes home by itself.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_GameOverClass : public StoryPage {
  public:
    enum Id { Last, Tavi, Banner };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_GameOverClass> create();
    bool init();

    void taviSpriteAction(float);
    void setFirstFrame();
    void action();
    void backTwoMenu() { goHome(); }
    void backBefore() { turnBackward(); }
};
