#include "proj.android/jni/AndroidHost.h"

#include <algorithm>
#include <thread>

#include "engine/assets/Files.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Notifications.h"
#include "engine/net/HttpClient.h"
#include "engine/render/android/HostContext.h"
#include "plugins/ads/PublicADS.h"

namespace android {

namespace {
constexpr double kLongestStep = 0.25;  // after a stall, don't leap the world ahead
constexpr auto kWorkerGrace = std::chrono::seconds(1);
}  // namespace

AndroidHost& AndroidHost::shared() {
    static AndroidHost* host = new AndroidHost;  // lives as long as the process
    return *host;
}

void AndroidHost::setPaths(const std::string& assetDir, const std::string& writableDir) {
    eng::Files& files = eng::Files::shared();
    if (!assetDir.empty()) files.setSearchPaths({assetDir});
    if (!writableDir.empty()) files.setWritableDir(writableDir);
}

void AndroidHost::surfaceCreated(int width, int height) {
    if (width < 1 || height < 1) {
        eng::log("android: a drawing surface of %dx%d pixels; using 1x1", width, height);
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    if (!app_) {
        eng::Director& d = eng::Director::shared();
        d.setFrameSize({float(width), float(height)});
        // Network answers reach the app on this thread, once a frame. An
        // activity before this one in the process (destroy()) stopped the client.
        eng::HttpClient::shared().reopen();
        d.addFrameHook([](float) { eng::HttpClient::shared().deliver(); });
        attachContext(width, height);
        // The phone's own players, through the Java side; silent if they won't open.
        eng::Audio::shared().start("java");
        app_ = std::make_unique<StoryApplication>();
        clockStarted_ = false;
        if (!app_->launch()) d.end();
        return;
    }
    // The context was lost with everything uploaded to it: start drawing over
    // in the new one (shaders and textures reload as they are drawn).
    eng::log("android: drawing surface re-created (%dx%d)", width, height);
    attachContext(width, height);
    eng::Notifications::shared().post("event_come_to_foreground");
    setDrawingDefaults(width, height);
}

void AndroidHost::attachContext(int width, int height) {
    eng::Ref<eng::HostContext> ctx = eng::HostContext::create({float(width), float(height)});
    if (!ctx) {
        eng::log("android: no GL context; the app runs but draws nothing");
        screen_.reset();
        return;
    }
    if (screen_) {
        screen_->replaceContext(ctx);
    } else {
        screen_ = std::make_unique<eng::Screen>(ctx);
        screen_->setHoldWhileEntering(true);  // frames go on while a screen's pictures decode
    }
}

void AndroidHost::setDrawingDefaults(int width, int height) {
    eng::Director::shared().setFrameSize({float(width), float(height)});
    if (screen_)
        if (auto* host = dynamic_cast<eng::HostContext*>(&screen_->context()))
            host->setDrawableSize({float(width), float(height)});
}

void AndroidHost::surfaceChanged(int width, int height) {
    // Such sizes are dropped here, not raised to 1 as in surfaceCreated, so the last usable size
    // stays in force.
    if (width < 1 || height < 1) return;
    setDrawingDefaults(width, height);
}

bool AndroidHost::drawFrame() {
    eng::Director& d = eng::Director::shared();
    if (d.ended()) return false;
    auto now = std::chrono::steady_clock::now();
    // The first frame after a start or a resume has no earlier one to measure from and steps by 0.
    // Later ones are clamped: 16 ms pass as 0.016, a stall of 3 s as 0.25.
    double dt = clockStarted_ ? std::chrono::duration<double>(now - lastFrame_).count() : 0;
    lastFrame_ = now;
    clockStarted_ = true;
    d.step(float(std::clamp(dt, 0.0, kLongestStep)));
    // The step itself can end the app, so this is asked again before drawing.
    if (d.ended()) return false;
    if (screen_) screen_->drawFrame();
    return true;
}

void AndroidHost::pause() {
    if (app_) app_->enteredBackground();
}

void AndroidHost::resume() {
    if (app_) app_->willEnterForeground();
    clockStarted_ = false;  // the time away is not game time
}

eng::Vec2 AndroidHost::toDesign(float x, float y) const {
    return eng::Director::shared().screenToDesign({x, y});
}

void AndroidHost::touchBegan(int id, float x, float y) {
    eng::Director::shared().touchBegan(id, toDesign(x, y));
}
void AndroidHost::touchMoved(int id, float x, float y) {
    eng::Director::shared().touchMoved(id, toDesign(x, y));
}
void AndroidHost::touchEnded(int id, float x, float y) {
    eng::Director::shared().touchEnded(id, toDesign(x, y));
}
void AndroidHost::touchCancelled(int id, float x, float y) {
    eng::Director::shared().touches().cancelled(id, toDesign(x, y));
}
void AndroidHost::backKey() {
    eng::Director::shared().backKey();
}

void AndroidHost::destroy() {
    eng::Director::shared().end();
    auto until = std::chrono::steady_clock::now() + kWorkerGrace;
    // Has to come before the HTTP client stops, or the worker could not hand its request over.
    // Once the grace is used up, the shutdown goes on even if the worker still runs.
    while (PublicADS::workerRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    eng::HttpClient::shared().shutdown();
    shutdown();
    // The players outlive an activity otherwise: the music would play on.
    eng::Audio::shared().setDriver(nullptr);
}

void AndroidHost::shutdown() {
    // The Director is reset while the screen and the app still exist. With app_ null afterwards,
    // the next surfaceCreated counts as a first start.
    eng::Director::shared().reset();
    screen_.reset();
    app_.reset();
    clockStarted_ = false;
}

}  // namespace android
