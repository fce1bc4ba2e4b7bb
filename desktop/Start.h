#pragma once
// How a run begins: the app launched with its Java side (or, asked for, the
// engine demo), and the app of the run for whoever needs it.
#include "desktop/Options.h"

namespace eng::desktop {

class DesktopApp;

void startApp(const Options& options);
// The app of this run; null before startApp, with --demo, and after stopApp.
DesktopApp* runningApp();
// Lets go of the app (the host's end, after the director has let go of its scenes).
void stopApp();

}  // namespace eng::desktop
