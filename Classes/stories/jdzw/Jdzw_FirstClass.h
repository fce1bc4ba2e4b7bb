#pragma once
// The title page of the frog-in-the-well story.
#include "engine/scene/Scene.h"
#include "stories/StoryTitle.h"

class Jdzw_FirstClass : public StoryTitle {
  public:
    static eng::Ref<eng::Scene> scene();
    static eng::Ref<Jdzw_FirstClass> create();
    bool init();
};
