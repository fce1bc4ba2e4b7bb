#pragma once
// The app's surroundings as the desktop program gives them, quiet, for the
// benchmarks that enter and play its screens: the pack, a fresh writable
// folder, silent sound, the Java side, and a headless screen of 1024 x 768.
#include <memory>
#include <string>

#include "host/JavaSide.h"
#include "engine/render/Screen.h"
#include "engine/render/egl/HeadlessContext.h"

namespace eng::bench {

class App {
  public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    bool ok() const { return screen_ != nullptr; }
    Screen& screen() { return *screen_; }

    // Enters the screen; returns the seconds until its first frame is drawn.
    double enter(Ref<Scene> (*scene)());
    // Leaves for an empty scene and draws its first frame.
    void leave();

  private:
    std::string dir_;
    host::JavaSide java_;
    Ref<HeadlessContext> context_;
    std::unique_ptr<Screen> screen_;
};

// This thread's CPU time and the wall clock, in seconds.
double threadSeconds();
double wallSeconds();

}  // namespace eng::bench
