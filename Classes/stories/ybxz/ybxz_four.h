#pragma once
// Page four of the snipe-and-clam story: neither lets go. A page to watch: it
// has no spots, and it turns at its own time whatever the child does.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class ybxz_four : public StoryPage {
  public:
    enum Id { Bg, Strip1, Strip2 };

    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ybxz_four> create();
    bool init();

    void oneAction();
    void bgIsBecomeingTheNext() { turnForward(); }
    void backBefore() { turnBackward(); }
};
