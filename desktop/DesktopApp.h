#pragma once
// The app on the desktop: the Java side's stand-in installed and answering as
// the options say, the tablet flag, the StoryApplication created and launched.
// The intro movie has no player here: its end is reported on the next frame
// (after --movie seconds). The close dialog is a yes/no box in a window, the
// --close-answer headless.
#include <functional>
#include <memory>

#include "desktop/Options.h"
#include "host/JavaSide.h"

class StoryApplication;

namespace eng::desktop {

class DesktopApp {
  public:
    explicit DesktopApp(const Options& options);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // Creates the application object and runs its launch; false when launch fails.
    bool launch();
    // The window left or regained the screen.
    void enteredBackground();
    void willEnterForeground();

    // Told each answer of the close dialog (true: close).
    std::function<void(bool)> onCloseAnswer;

    host::JavaSide& java() { return java_; }
    StoryApplication* app() const { return app_.get(); }

  private:
    void playMovie();
    void closeDialog();

    Options options_;
    host::JavaSide java_;
    std::unique_ptr<StoryApplication> app_;
    int movieHook_ = 0;
};

}  // namespace eng::desktop
