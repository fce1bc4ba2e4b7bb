/*
 * Reads and writes the story number held by the running application object.
 */
#include "shell/StoryState.h"

#include "engine/core/Application.h"

namespace {
StoryState* running() {
    return dynamic_cast<StoryState*>(eng::Application::shared());
}
}  // namespace

int StoryState::story() {
    StoryState* app = running();
    int n = app ? app->currentStory : 0;
    // Both 0 (no application) and 5 read as 2.
    return n >= 1 && n <= 4 ? n : 2;
}

void StoryState::setStory(int n) {
    if (StoryState* app = running()) app->currentStory = n;
}
