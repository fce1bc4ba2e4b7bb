#pragma once
// The ending page of the frog-in-the-well story: the lion mascot talks, the end
// banner comes up, and the page goes home by itself.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class Jdzw_GameOverClass : public StoryPage {
  public:
    enum Id { Last, Tavi, Banner };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_GameOverClass> create();
    bool init();

    void taviSpriteAction(float);
    void setFirstFrame();
    void showEnd();
    void backTwoMenu() { goHome(); }
    void backBefore() { turnBackward(); }
};
