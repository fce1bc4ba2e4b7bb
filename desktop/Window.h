#pragma once
// Window mode: the design canvas in a resizable SDL window, mouse = touch,
// Escape or Backspace = back key, real elapsed time driving the director.
#include "desktop/Host.h"

namespace eng::desktop {

// Runs until the window is closed, the app ends, or options.frames frames.
// Returns the program's exit status.
int runWindow(Host& host);

}  // namespace eng::desktop
