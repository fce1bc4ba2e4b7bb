#pragma once
// The application object: the launch steps, background and foreground, and the
// current story number shared by the screens.
#include "engine/core/Application.h"

class StoryApplication : public eng::Application {
  public:
    StoryApplication();
    ~StoryApplication() override;

    // The one instance (created by the host's entry point), or null.
    static StoryApplication* shared();

    // Canvas, frame interval, recommendation fetch, then the home scene parked
    // until the intro movie has been played. Nothing runs before the movie ends.
    bool launch() override;
    // Freezes the world and the sound while the app is off screen.
    void enteredBackground() override;
    void willEnterForeground() override;

    // 1 fox and tiger, 2 three in the morning, 3 snipe and clam, 4 frog in the well;
    // anything else means none chosen yet and is read as 2. Never stored.
    int currentStory = 0;
    // currentStory as the screens read it.
    static int story();
    static void setStory(int n);

    // Set by the Java side before launch (nativeisPad).
    static bool isTablet();
    static void setTablet(bool tablet);
};
