#include "shell/StoryApplication.h"

namespace {
bool tabletFlag = false;
}

StoryApplication::StoryApplication() = default;
StoryApplication::~StoryApplication() = default;

StoryApplication* StoryApplication::shared() {
    return dynamic_cast<StoryApplication*>(eng::Application::shared());
}

int StoryApplication::story() {
    StoryApplication* app = shared();
    int n = app ? app->currentStory : 0;
    return n >= 1 && n <= 4 ? n : 2;
}

void StoryApplication::setStory(int n) {
    if (StoryApplication* app = shared()) app->currentStory = n;
}

bool StoryApplication::isTablet() { return tabletFlag; }
void StoryApplication::setTablet(bool tablet) { tabletFlag = tablet; }

// Placeholder until the shell lands.
bool StoryApplication::launch() { return true; }
void StoryApplication::enteredBackground() {}
void StoryApplication::willEnterForeground() {}
