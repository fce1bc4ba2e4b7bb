#pragma once
// The title page of the fox-and-tiger story.
#include "engine/scene/Scene.h"
#include "stories/StoryTitle.h"

class NYFirst : public StoryTitle {
  public:
    static eng::Ref<eng::Scene> scene();
    static eng::Ref<NYFirst> create();
    bool init();
};
