#pragma once
// Window mode: the design canvas in a resizable SDL window, mouse = touch,
// Escape or Backspace = back key, real elapsed time driving the director.
#include "desktop/Host.h"
#include "engine/base/Geometry.h"

union SDL_Event;

namespace eng::desktop {

// Turns window events into the director's touches and back key; M mutes.
class WindowInput {
  public:
    // `window` in the units SDL reports mouse positions in, `drawable` in pixels.
    void handle(const SDL_Event& e, Size window, Size drawable);
    bool quit() const { return quit_; }

  private:
    bool down_ = false;
    bool quit_ = false;
};

// Runs until the window is closed, the app ends, or options.frames frames.
// Returns the program's exit status.
int runWindow(Host& host);

}  // namespace eng::desktop
