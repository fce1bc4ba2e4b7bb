#pragma once
// The title page of the snipe-and-clam story.
#include "engine/scene/Scene.h"
#include "stories/StoryTitle.h"

class YBXZ_FirstClass : public StoryTitle {
  public:
    static eng::Ref<eng::Scene> scene();
    static eng::Ref<YBXZ_FirstClass> create();
    bool init();
};
