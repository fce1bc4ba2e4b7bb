#pragma once
// Window mode: the design canvas in a resizable SDL window, mouse = touch,
// Escape or Backspace = back key, F11 = full screen, real elapsed time driving
// the director, paced to the display's refresh. A minimised or hidden window
// is an app in the background; losing the focus alone changes nothing.
#include <functional>
#include <string>

#include "desktop/Host.h"
#include "engine/base/Geometry.h"

union SDL_Event;

namespace eng::desktop {

// Turns window events into the host's touches, back key, mute and background.
class WindowInput {
  public:
    explicit WindowInput(host::ScriptHost& host, std::function<void()> toggleFullscreen = {})
        : host_(host), toggleFullscreen_(std::move(toggleFullscreen)) {}
    // `window` in the units SDL reports mouse positions in, `drawable` in pixels.
    void handle(const SDL_Event& e, Size window, Size drawable);
    bool quit() const { return quit_; }

  private:
    host::ScriptHost& host_;
    std::function<void()> toggleFullscreen_;
    bool down_ = false;
    bool quit_ = false;
};

// "Storybook - NAME - what it is" for the screen whose layer is NAME.
std::string windowTitle(const std::string& layerName);

// Runs until the window is closed, the app ends, or options.frames frames.
// Returns the program's exit status.
int runWindow(Host& host);

}  // namespace eng::desktop
