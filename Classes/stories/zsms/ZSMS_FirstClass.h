#pragma once
// The title page of the three-in-the-morning story.
#include "engine/scene/Scene.h"
#include "stories/StoryTitle.h"

class ZSMS_FirstClass : public StoryTitle {
  public:
    static eng::Ref<eng::Scene> scene();
    static eng::Ref<ZSMS_FirstClass> create();
    bool init();
};
