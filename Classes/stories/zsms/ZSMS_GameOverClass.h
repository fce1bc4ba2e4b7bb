#pragma once
// The ending page of the three-in-the-morning story: the lion mascot talks for
// 25 rounds, the end banner comes up, and the page goes home by itself.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ZSMS_GameOverClass : public StoryPage {
  public:
    enum Id { Last, Tavi, Banner };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_GameOverClass> create();
    bool init();

    void lionAction();
    void end();
    void backMenu() { goHome(); }
    void backBefore() { turnBackward(); }
};
