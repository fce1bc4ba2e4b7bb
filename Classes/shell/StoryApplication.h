#pragma once
// The application object: the launch steps, background and foreground, the
// tablet flag, and the current story number shared by the screens.
#include "engine/core/Application.h"
#include "shell/StoryState.h"

class StoryApplication : public eng::Application, public StoryState {
  public:
    StoryApplication();
    ~StoryApplication() override;

    // The one instance (created by the host's entry point), or null.
    static StoryApplication* shared();

    // Canvas, frame interval, recommendation fetch, then the home scene parked
    // until the intro movie has been played. Nothing runs before the movie ends.
    bool launch() override;
    // Freezes the world and the sound while the app is off screen, and waits
    // for the settings asked to be written. The end waits for them too.
    void enteredBackground() override;
    void willEnterForeground() override;

    // Set by the Java side before launch (nativeisPad).
    static bool isTablet();
    static void setTablet(bool tablet);
};
