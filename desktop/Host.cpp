/*
 * Runs the app for a window or a script: setUp() prepares trace, recording, files and director,
 * start() brings up sound and app, and then step() and the input calls drive the director. Input
 * and steps go to the recorder before they take effect, so a recording keeps the order in which
 * things happened. Drawing goes through one Screen, handed in by the window or, headless, made
 * when first asked for. The destructor takes it all down in a fixed order.
 */
#include "desktop/Host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "desktop/DesktopApp.h"
#include "desktop/RecServer.h"
#include "desktop/Sound.h"
#include "desktop/Start.h"
#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/render/egl/HeadlessContext.h"
#include "engine/trace/Trace.h"
#include "host/SceneDump.h"
#include "host/ScreenTable.h"

namespace eng::desktop {

namespace fs = std::filesystem;

constexpr int kTouchId = 0;  // mouse and scripts are one finger

Host::Host(Options options) : options_(std::move(options)) {
    lazy_.host = this;
    if (options_.headless) Graphics::setCurrent(&lazy_);
}

Host::~Host() {
    Director& d = Director::shared();
    opener_.stop();
    recorder_.close();
    d.reset();  // the running scene exits while the screen and trace still exist
    stopApp();
    stopSound();
    screen_.reset();
    // lazy_ is a member, so a pointer to it must not stay behind as the current graphics. If
    // something else is current by now, it is left alone.
    if (Graphics::current() == &lazy_) Graphics::setCurrent(nullptr);
    if (trace_) {
        // The trace lets go of the file before it is closed; a later log line would otherwise
        // write to a closed file.
        Trace::shared().setOutput(nullptr);
        Trace::shared().captureLog(false);
        std::fclose(trace_);
    }
}

namespace {
// A folder we can make a file in (a probe, removed at once).
bool writableFolder(const std::string& dir, std::string* why) {
    // Tries a real create instead of reading permission bits, so a read-only or full disk shows up
    // too. On false, `why` holds the reason for the caller's message.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        *why = "not a folder";
        return false;
    }
    std::string probe = dir + ".probe." + std::to_string(::getpid());
    // O_EXCL refuses a name that already exists, so the unlink below removes only a file made
    // here.
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}
}  // namespace

// Call once before start(). On false, `error` says what failed and the steps after it have not
// run; what was already opened is closed by the destructor.
bool Host::setUp(std::string* error) {
    if (!options_.trace.empty()) {
        std::error_code ec;  // a missing folder is made; fopen reports what else fails
        fs::path folder = fs::path(options_.trace).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);
        trace_ = std::fopen(options_.trace.c_str(), "w");
        if (!trace_) {
            *error = "cannot write the trace file '" + options_.trace + "'";
            return false;
        }
        Trace& t = Trace::shared();
        // Trace times come from the director's clock, which moves with the steps, not from the
        // wall clock.
        t.setClock([] { return Director::shared().time(); });
        t.setOutput(trace_);
        t.captureLog(true);
    }
    if (!options_.record.empty()) {
        // A replay needs the same random numbers: a recorded run is always seeded.
        if (!options_.seed) options_.seed = std::random_device()();
        // options_ is passed after the seed is filled in, so the recorder sees the same number
        // that seeds Random below.
        if (!recorder_.open(options_.record, options_, error)) return false;
    }
    Files& files = Files::shared();
    files.setSearchPaths({options_.assets.empty() ? defaultAssetDir() : options_.assets});
    files.setWritableDir(options_.data.empty() ? defaultDataDir() : options_.data);
    // A run whose saves would all fail must say so now, not end as if it had worked.
    if (std::string why; !writableFolder(files.writableDir(), &why)) {
        *error = "the data folder '" + files.writableDir() + "' is unusable: " + why;
        return false;
    }
    if (options_.seed) Random::shared().seed(*options_.seed);

    Director& d = Director::shared();
    d.setFrameSize({float(options_.width), float(options_.height)});
    // The 1024 x 768 canvas keeps its shape inside the frame. At 1920 x 1080 the scale is the
    // smaller of 1.875 and 1.40625, giving a 1440 x 1080 picture with 240 pixels left over at each
    // side.
    d.setDesignResolution({1024, 768}, ResolutionPolicy::ShowAll);
    d.setFrameInterval(1.0 / 60);
    // HTTP answers reach their receivers on this thread, once a frame.
    d.addFrameHook([](float) { HttpClient::shared().deliver(); });
    return true;
}

void Host::start() {
    startSound(options_);  // before the app, whose first screen starts its music
    startApp(options_);
    // Only a recording needs to hear the answer, and there may be no running app to ask.
    if (DesktopApp* app = runningApp(); app && recorder_.recording())
        app->onCloseAnswer = [this](bool close) {
            // The window asks a person; a replay answers from its command line.
            if (close && !options_.closeAnswer)
                recorder_.command(
                    "# the close dialog was answered yes: replay with --close-answer yes");
        };
    // A recording waits up to ten seconds here, before the first screen is opened or input comes
    // in. The `net` line is written even when the wait runs out, so it marks this point in either
    // case.
    if (recorder_.recording() && !options_.demo) {
        if (!settleNetwork(std::chrono::seconds(10)))
            logWarning("host: the network did not settle");
        recorder_.command("net");
    }
    // A screen that cannot be opened is only a warning: the app keeps running where it is.
    if (!options_.open.empty()) {
        std::string error;
        if (!openScreen(options_.open, &error)) logWarning("host: %s", error.c_str());
    }
}

bool Host::openScreen(const std::string& name, std::string* error) {
    return opener_.open(name, error);
}

void Host::setBackground(bool background) {
    if (background == background_) return;  // hidden and minimised at once: one trip
    // The flag and the recording change even with no app running; only the notice to the app
    // depends on one.
    background_ = background;
    recorder_.command(background ? "background" : "foreground");
    if (DesktopApp* app = runningApp()) {
        if (background)
            app->enteredBackground();
        else
            app->willEnterForeground();
    }
}

void Host::toggleMute() {
    recorder_.command("mute");
    eng::desktop::toggleMute();
}

void Host::setScreen(std::unique_ptr<Screen> screen) {
    screen_ = std::move(screen);
}

// The screen to draw with, or null. In a window it is whatever setScreen() gave. Headless, the
// first call makes it; a failure is remembered, so later calls return null at once without trying
// and warning again.
Screen* Host::screen() {
    if (screen_ || screenFailed_ || !options_.headless) return screen_.get();
    Ref<HeadlessContext> ctx =
        HeadlessContext::create({float(options_.width), float(options_.height)});
    if (!ctx) {
        screenFailed_ = true;
        logWarning("host: no headless GL context; pictures cannot be drawn");
        return nullptr;
    }
    screen_ = std::make_unique<Screen>(ctx);  // registers itself as the graphics
    return screen_.get();
}

// This and the three calls below pass the work to the real screen, making it if need be. With no
// screen they return false, the same answer as a failed draw.
bool Host::LazyGraphics::renderOffscreen(int w, int h, Color4F clear,
                                         const std::function<void(Drawer&)>& content,
                                         std::vector<uint8_t>* out) {
    Screen* s = host->screen();
    return s && s->renderOffscreen(w, h, clear, content, out);
}

bool Host::LazyGraphics::renderToTexture(int w, int h, Color4F clear,
                                         const std::function<void(Drawer&)>& content,
                                         Ref<Texture>& picture) {
    Screen* s = host->screen();
    return s && s->renderToTexture(w, h, clear, content, picture);
}

// Even this question makes the headless screen if there is none yet.
bool Host::LazyGraphics::holds(const Texture& picture) {
    Screen* s = host->screen();
    return s && s->holds(picture);
}

bool Host::LazyGraphics::captureFrame(int* w, int* h, std::vector<uint8_t>* out) {
    Screen* s = host->screen();
    return s && s->captureFrame(w, h, out);
}

void Host::step(float dt) {
    recorder_.step(dt);  // first: what the frame does (an --open) follows it
    Director::shared().step(dt);
}
// The point is recorded just as the director gets it, with no conversion between the two.
void Host::touchDown(Vec2 p) {
    recorder_.touch("down", p);
    Director::shared().touchBegan(kTouchId, p);
}
void Host::touchMove(Vec2 p) {
    recorder_.touch("move", p);
    Director::shared().touchMoved(kTouchId, p);
}
void Host::touchUp(Vec2 p) {
    recorder_.touch("up", p);
    Director::shared().touchEnded(kTouchId, p);
}
void Host::back() {
    recorder_.command("back");
    Director::shared().backKey();
}
bool Host::finished() const {
    return Director::shared().ended();
}

// Adds the ending only when it is absent: with the folder `out`, both `page` and `page.png` become
// `out/page.png`. The test is case-sensitive, so `page.PNG` becomes `page.PNG.png`.
std::string Host::shotPath(const std::string& name, const char* ext) const {
    std::string file = name;
    if (!file.ends_with(ext)) file += ext;
    return (fs::path(options_.shots) / file).string();
}

bool Host::shot(const std::string& name, std::string* error) {
    Screen* s = screen();
    if (!s) {
        *error = "shot " + name + ": no GL context to draw with";
        return false;
    }
    // A folder that cannot be made is not reported here; the write below then fails and names the
    // path.
    std::error_code ec;
    fs::create_directories(options_.shots, ec);
    std::string path = shotPath(name, ".png");
    if (!s->screenshot(path)) {
        *error = "shot " + name + ": cannot write " + path;
        return false;
    }
    return true;
}

// Reads the scene tree alone, so it works without a GL context, unlike shot().
std::string Host::dump(bool oneLine) {
    return host::toJson(host::dumpScene(Director::shared().runningScene()), oneLine);
}

bool Host::writeDump(const std::string& name, const std::string& json, std::string* error) {
    std::error_code ec;
    fs::create_directories(options_.shots, ec);
    std::string path = shotPath(name, ".json"), why;
    if (!writeFileAtomic(path, json.data(), json.size(), &why)) {
        *error = "dump " + name + ": cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace eng::desktop
