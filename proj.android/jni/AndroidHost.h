#pragma once
// What the Android activity's GL view drives: the drawing surface, one frame at
// a time, pause and resume, touches in surface pixels and the back key. The
// JNI exports (main.cpp) are thin wrappers over this, so all of it also runs
// off the phone. Drawing thread only.
#include <chrono>
#include <memory>
#include <string>

#include "engine/render/Screen.h"
#include "shell/StoryApplication.h"

namespace android {

class AndroidHost {
  public:
    static AndroidHost& shared();

    // Where the unpacked assets are and where the app may write ("" keeps
    // the engine's). Before the surface. https needs no certificate file here:
    // the phone's HTTP trusts the platform's store.
    void setPaths(const std::string& assetDir, const std::string& writableDir);

    // The drawing surface exists. The first time the sound opens and the app
    // starts (launch); after
    // a lost context the drawing state is rebuilt and the app is told it is
    // back ("event_come_to_foreground").
    void surfaceCreated(int width, int height);
    // The surface changed size (rotation, split screen).
    void surfaceChanged(int width, int height);
    // Advances the world by the real time since the last frame and draws it.
    // False once the app has ended (the activity then finishes).
    bool drawFrame();

    void pause();
    void resume();

    // Touch points in surface pixels, origin top-left.
    void touchBegan(int id, float x, float y);
    void touchMoved(int id, float x, float y);
    void touchEnded(int id, float x, float y);
    void touchCancelled(int id, float x, float y);
    void backKey();

    // The activity is going away: the main loop ends, the fetch under way is
    // given a moment to hand its request over, the network thread stops and
    // the sound is let go.
    void destroy();

    bool hasView() const { return app_ != nullptr; }
    StoryApplication* app() const { return app_.get(); }
    // Forgets the app and the drawing state (tests; the process end).
    void shutdown();

  private:
    AndroidHost() = default;
    // Hooks the drawing up to whatever context the view made current.
    void attachContext(int width, int height);
    void setDrawingDefaults(int width, int height);
    eng::Vec2 toDesign(float x, float y) const;

    std::unique_ptr<StoryApplication> app_;
    std::unique_ptr<eng::Screen> screen_;
    std::chrono::steady_clock::time_point lastFrame_;
    bool clockStarted_ = false;
};

}  // namespace android
