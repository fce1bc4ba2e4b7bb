/*
 * Runs the game inside a browser page: it owns the canvas, turns DOM input into Director touches
 * and keys, and draws from the browser's frame callback. setUp() must succeed before start(),
 * which launches the app and then registers the main loop. From then on onFrame() calls frame(),
 * which steps game time, syncs storage, fits the canvas and draws. A page in real time is moved by
 * the clock and a person's input, while a scripted page moves only through command(), which feeds
 * ScriptRunner and marks the picture dirty. The C callbacks reach the host through their user
 * pointer, so it must stay alive while they can fire.
 */
#include "web/PageHost.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/assets/Files.h"
#include "engine/assets/Image.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/net/HttpClient.h"
#include "engine/trace/Trace.h"
#include "host/SceneDump.h"
#include "host/ScreenTable.h"
#include "plugins/ads/PublicADS.h"
#include "shell/AndroidToolsForNative.h"
#include "shell/StoryApplication.h"

// Page.js
extern "C" {
void web_closed();
// The string is handed over to the caller, which releases it with free(); a null is allowed for in
// setUp().
char* web_origin();
void web_sync();
void web_sync_init();
}

namespace eng::web {

namespace {

constexpr int kTouchId = 0;            // mouse, touch and scripts are one finger
constexpr double kLongestStep = 0.25;  // after a stall (a hidden tab), don't leap ahead
constexpr double kSyncEveryMs = 2000;  // how often the writable folder goes to IndexedDB

// The canvas's box on the page, in CSS pixels: [left, top, width, height].
EM_JS(void, web_canvas_box, (const char* selector, double* out), {
    var c = document.querySelector(UTF8ToString(selector));
    var r = c ? c.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[out >> 3] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// Each group of three bytes becomes four characters, and a short last group is padded with '='.
// For the single byte 0x4D, n is 0x4D0000, its top two sextets are 19 and 16, and the result is
// "TQ==".
std::string base64(const std::vector<uint8_t>& in) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t n = uint32_t(in[i]) << 16;
        if (i + 1 < in.size()) n |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < in.size()) n |= in[i + 2];
        out += k[(n >> 18) & 63];
        out += k[(n >> 12) & 63];
        out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? k[n & 63] : '=';
    }
    return out;
}

PageHost* self(void* user) {
    return static_cast<PageHost*>(user);
}

// A point of a document-wide mouse event, from the canvas's top left.
void fromCanvas(const EmscriptenMouseEvent* e, double* x, double* y) {
    // The box is asked for on every event because scrolling or a new layout moves the canvas.
    // clientX and getBoundingClientRect are both relative to the viewport, so their difference is
    // a position inside the canvas, negative when the mouse is left of it or above it.
    double box[4];
    web_canvas_box(PageHost::kCanvas, box);
    *x = double(e->clientX) - box[0];
    *y = double(e->clientY) - box[1];
}

// This listener sits on the canvas itself, so targetX and targetY already count from its corner
// and need no fromCanvas(). Only the main button, number 0, presses.
EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* e, void* user) {
    if (e->button != 0) return EM_FALSE;
    self(user)->pointerDown(double(e->targetX), double(e->targetY));
    return EM_TRUE;
}
EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void* user) {
    double x, y;
    fromCanvas(e, &x, &y);
    self(user)->pointerMove(x, y);
    return EM_FALSE;
}
EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* e, void* user) {
    if (e->button != 0) return EM_FALSE;
    double x, y;
    fromCanvas(e, &x, &y);
    self(user)->pointerUp(x, y);
    return EM_FALSE;
}

// One finger, the first down: the others are ignored until it is lifted.
long finger = -1;
// The list can also hold fingers that did not cause this event, hence the isChanged test. If
// finger 0 is down and finger 1 lands, the first branch fails because `finger` is 0, the others
// fail on the identifier, and finger 1 does nothing. A cancel is treated as a lift, so a press is
// not left hanging.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        double x = double(t.targetX), y = double(t.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART && finger < 0) {
            finger = t.identifier;
            self(user)->pointerDown(x, y);
        } else if (t.identifier == finger && type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            self(user)->pointerMove(x, y);
        } else if (t.identifier == finger) {  // end or cancel
            finger = -1;
            self(user)->pointerUp(x, y);
        }
    }
    return EM_TRUE;  // no page scrolling, and no mouse events made from the touch
}

// Returning EM_TRUE keeps the browser from acting on the key too, such as going back a page on
// Backspace. Keys with Ctrl, Alt or Meta stay with the browser, and auto-repeat is dropped so that
// holding M does not flip the sound on and off.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    if (e->repeat || e->ctrlKey || e->altKey || e->metaKey) return EM_FALSE;
    std::string key = e->key;
    if (key == "Escape" || key == "Backspace") {
        self(user)->back();
        return EM_TRUE;
    }
    if (key == "m" || key == "M") {
        self(user)->toggleMute();
        return EM_TRUE;
    }
    return EM_FALSE;
}

// A hidden tab is the phone's background: music paused, timers held. A
// scripted page goes there only when its script says so (as headless runs).
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    // Browsers stop animation frames in a hidden tab, so the periodic sync in frame() cannot be
    // relied on from here; the folder is saved now in case the tab never comes back.
    if (e->hidden) web_sync();
    if (!self(user)->options().script) self(user)->setBackground(e->hidden != 0);
    return EM_FALSE;
}

void onFrame(void* user) {
    self(user)->frame();
}

}  // namespace

// The parameter has been moved from, so java_ is built from the member. That needs options_ to be
// declared before java_ in the class, since members are initialised in declaration order.
PageHost::PageHost(PageOptions options)
    : options_(std::move(options)), java_(options_), runner_(*this) {
    // The page's own answers: a shot is a data URL, the network settles in the
    // page's time (page.js waits for it, then asks).
    runner_.addCommand("shot", {1, 1, "NAME",
                                [this](host::ScriptRunner&, const host::ScriptRunner::Args& a,
                                       host::ScriptRunner::Result& r) {
                                    if (shot(host::safeFileName(a[0]), &r.error))
                                        r.answer = lastShot_;
                                    // The data URL can be large, so it is dropped once it has been
                                    // copied into the answer.
                                    lastShot_.clear();
                                }});
    runner_.addCommand("net", {0, 0, "",
                               [this](host::ScriptRunner&, const host::ScriptRunner::Args&,
                                      host::ScriptRunner::Result& r) {
                                   // This looks once and does not wait; the ten seconds in the
                                   // message are spent by the page before it sends the command.
                                   if (netSettled()) return;
                                   r.error = "the network did not settle in 10 s (" +
                                             std::to_string(HttpClient::shared().inFlight()) +
                                             " in flight)";
                               }});
    runner_.addCommand("mute", {0, 0, "",
                                [this](host::ScriptRunner&, const host::ScriptRunner::Args&,
                                       host::ScriptRunner::Result&) { toggleMute(); }});
}

// The loop is cancelled first so that no frame runs on a half-destroyed host. screen_ goes last,
// so the graphics still exist while the scenes and the app are being torn down.
PageHost::~PageHost() {
    emscripten_cancel_main_loop();
    opener_.stop();
    Director::shared().reset();
    app_.reset();
    Audio::shared().setDriver(nullptr);
    screen_.reset();
}

bool PageHost::setUp(std::string* error) {
    Trace& t = Trace::shared();
    // Events are stamped with Director time, not wall time, so in a scripted run the stamps depend
    // on the steps the script asks for.
    t.setClock([] { return Director::shared().time(); });
    t.captureLog(true);

    Files& files = Files::shared();
    files.setSearchPaths({kPack});
    files.setWritableDir(kData);
    if (options_.seed) {
        Random::shared().seed(*options_.seed);
        log("page: random source seeded with %u", unsigned(*options_.seed));
    }

    // The recommendation server: the page's own address unless told.
    std::string server = options_.recServer;
    if (server.empty()) {
        char* origin = web_origin();
        server = origin ? origin : "";
        std::free(origin);
    }
    // Only an http or https address is passed on. A page opened from a file has an origin of
    // another form, and PublicADS then keeps the address it already has.
    if (server.rfind("http://", 0) == 0 || server.rfind("https://", 0) == 0)
        PublicADS::setServerAddress(server);

    canvas_ = CanvasContext::create(kCanvas);
    if (!canvas_) {
        *error = "this browser gives the page no WebGL";
        return false;
    }
    screen_ = std::make_unique<Screen>(canvas_);  // the process's graphics from now on
    // A page in real time shows its frames as they come, as the window does;
    // a scripted one draws what its commands ask for, as the headless program.
    if (!options_.script) screen_->setHoldWhileEntering(true);
    // This has to come before setFrameSize(), which reads the drawable size that layOut() settles.
    layOut();
    Director& d = Director::shared();
    d.setFrameSize(canvas_->drawableSize());
    d.setDesignResolution({1024, 768}, ResolutionPolicy::ShowAll);
    d.setFrameInterval(1.0 / 60);
    // Finished requests are handed over from the frame hook. A scripted page takes no steps by
    // itself, which is why netSettled() also calls deliver().
    d.addFrameHook([](float) { HttpClient::shared().deliver(); });
    attachInput();
    web_sync_init();
    return true;
}

// Presses are taken on the canvas, but mouse moves and releases on the whole document, so a drag
// that leaves the canvas is still followed and its release is not missed.
void PageHost::attachInput() {
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &onMouseDown);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                      &onMouseMove);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, &onMouseUp);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &onKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &onVisibility);
}

// Sound, the mute state, the Java side and the tablet flag are set before launch(), so the app
// finds them in place when it starts. A failed launch ends the Director but the loop is still
// started: its first frame sees ended() and tells the page through web_closed().
void PageHost::start() {
    if (options_.audio != "none") Audio::shared().start("web_audio");
    if (options_.mute) Audio::shared().setMuted(true);
    java_.install();
    AndroidToolsForNative::nativeisPad(options_.tablet);
    app_ = std::make_unique<StoryApplication>();
    if (!app_->launch()) {
        log("page: the app did not launch");
        Director::shared().end();
    }
    std::string error;
    if (!options_.open.empty() && !openScreen(options_.open, &error))
        log("page: %s", error.c_str());
    // Taken after launching, so the time spent loading is not counted in the first step.
    lastFrame_ = lastSync_ = emscripten_get_now();
    // A rate of 0 ties the loop to the browser's animation frames, and EM_FALSE lets this call
    // return normally instead of unwinding the caller's stack.
    emscripten_set_main_loop_arg(&onFrame, this, 0, EM_FALSE);
}

void PageHost::layOut() {
    double cssW = 0, cssH = 0;
    if (options_.width > 0) {
        // A fixed size in pixels, shown at that many device pixels.
        double ratio = emscripten_get_device_pixel_ratio();
        // With a width of 1600 and a pixel ratio of 2 the canvas is 800 CSS pixels wide, so one
        // drawn pixel covers one device pixel.
        emscripten_set_element_css_size(kCanvas, options_.width / ratio, options_.height / ratio);
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        Size px = canvas_->drawableSize();
        if (int(px.width) != options_.width || int(px.height) != options_.height)
            canvas_->setDrawableSize(options_.width, options_.height);
    } else {
        // The page keeps the canvas's box to the book's 4:3; its pixels follow
        // the box and the device's pixel ratio.
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        double ratio = emscripten_get_device_pixel_ratio();
        // A box 700.4 CSS pixels wide at a ratio of 1.5 gives 1050.6, rounded to 1051. The lower
        // bound of 1 covers a canvas that is collapsed or not shown.
        int w = std::max(1, int(std::lround(cssW * ratio)));
        int h = std::max(1, int(std::lround(cssH * ratio)));
        Size px = canvas_->drawableSize();
        // layOut() runs on every live frame, and resizing a canvas clears it, so the size is set
        // only when it differs.
        if (int(px.width) != w || int(px.height) != h) canvas_->setDrawableSize(w, h);
    }
    cssWidth_ = cssW;
    cssHeight_ = cssH;
}

// Goes from CSS pixels to drawable pixels, then to design units. On a canvas 512 CSS pixels wide
// with 1024 drawable ones, x = 100 becomes 200 before screenToDesign(). A factor of 1 avoids
// dividing by zero when the box has no size.
Vec2 PageHost::toDesign(double x, double y) const {
    Size px = canvas_->drawableSize();
    double sx = cssWidth_ > 0 ? px.width / cssWidth_ : 1;
    double sy = cssHeight_ > 0 ? px.height / cssHeight_ : 1;
    return Director::shared().screenToDesign({float(x * sx), float(y * sy)});
}

void PageHost::frame() {
    Director& d = Director::shared();
    const double now = emscripten_get_now();
    // The clock is in milliseconds and steps are in seconds. A gap of 3000 ms would be 3 s and is
    // cut to 0.25.
    double dt = std::min(kLongestStep, (now - lastFrame_) / 1000);
    lastFrame_ = now;
    if (!d.ended() && !options_.script && dt > 0) step(float(dt));
    if (now - lastSync_ >= kSyncEveryMs) {
        lastSync_ = now;
        web_sync();
    }
    // Checked after the step, which may itself have ended the game. closed_ makes the final sync
    // and the notice to the page happen once, even if another frame gets in.
    if (d.ended()) {
        if (!closed_) {
            closed_ = true;
            web_sync();
            web_closed();
        }
        emscripten_cancel_main_loop();
        return;
    }
    layOut();
    if (!(d.frameSize() == canvas_->drawableSize())) dirty_ = true;
    // A scripted page redraws only after a command or a change of size; a real-time page draws on
    // every frame.
    if (options_.script && !dirty_) return;
    dirty_ = false;
    const int held = screen_->heldFrames();
    screen_->drawFrame();
    FrameTime t{now, emscripten_get_now() - now, screen_->heldFrames() != held};
    // frameTimes_ is a ring. While it fills, the new entry's index equals framesMade_; after that
    // framesMade_ % kFramesKept is the slot of the oldest entry. Frame i is therefore at i %
    // kFramesKept in both phases, which frames() relies on.
    if (frameTimes_.size() < kFramesKept)
        frameTimes_.push_back(t);
    else
        frameTimes_[framesMade_ % kFramesKept] = t;
    ++framesMade_;
}

std::string PageHost::frames(size_t from) const {
    std::ostringstream out;
    out << '[';
    // If 10 frames were made and the last 4 are kept, oldest is 6: from = 0 starts at 6, and from
    // = 8 gives 8 and 9. A `from` at or past framesMade_ gives "[]".
    const size_t oldest = framesMade_ - frameTimes_.size();
    for (size_t i = std::max(from, oldest); i < framesMade_; ++i) {
        const FrameTime& t = frameTimes_[i % kFramesKept];
        out << (i > std::max(from, oldest) ? "," : "") << '[' << i << ',' << t.start << ','
            << t.ms << ',' << (t.held ? "true" : "false") << ']';
    }
    out << ']';
    return out.str();
}

// The line number goes up for blank lines and comments too. Any command may have changed the
// scene, so the next frame is always drawn, and a quit is acted on by that frame through ended().
std::string PageHost::command(const std::string& line) {
    std::ostringstream out;
    bool quit = false;
    runner_.runLine(line, ++line_, out, true, &quit);
    if (quit) Director::shared().end();
    dirty_ = true;
    std::string answer = out.str();
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer.empty() ? "ok" : answer;  // a comment or a blank line
}

// Waiting answers are delivered before the test, because handling one may start another request,
// which idle() should then see.
bool PageHost::netSettled() {
    HttpClient& http = HttpClient::shared();
    http.deliver();
    return !PublicADS::workerRunning() && http.idle();
}

// `from` counts events, so a caller that passes the number it already holds gets just the new
// ones; past the end the answer is empty.
std::string PageHost::trace(size_t from) const {
    std::vector<TraceEvent> events = Trace::shared().events();
    std::string out;
    for (size_t i = from; i < events.size(); ++i) out += events[i].toJsonLine() + "\n";
    return out;
}

void PageHost::step(float dt) {
    Director::shared().step(dt);
}
// Takes design coordinates, whereas pointerDown() takes CSS pixels and converts them first.
void PageHost::touchDown(Vec2 p) {
    Director::shared().touchBegan(kTouchId, p);
}
void PageHost::touchMove(Vec2 p) {
    Director::shared().touchMoved(kTouchId, p);
}
void PageHost::touchUp(Vec2 p) {
    Director::shared().touchEnded(kTouchId, p);
}
void PageHost::back() {
    Director::shared().backKey();
}
bool PageHost::finished() const {
    return Director::shared().ended();
}

// A person's input; a scripted page takes only its commands.
void PageHost::pointerDown(double x, double y) {
    if (options_.script || pointerDown_) return;
    pointerDown_ = true;
    touchDown(toDesign(x, y));
}
// A scripted page never sets pointerDown_, so this test keeps a person's moves out of it as well
// as moves with no button held.
void PageHost::pointerMove(double x, double y) {
    if (pointerDown_) touchMove(toDesign(x, y));
}
void PageHost::pointerUp(double x, double y) {
    // The document reports releases of presses that began outside the canvas; these have no touch
    // to end.
    if (!pointerDown_) return;
    pointerDown_ = false;
    touchUp(toDesign(x, y));
}

// Leaves the picture in lastShot_ as a data URL and writes no file; `name` serves only the error
// texts.
bool PageHost::shot(const std::string& name, std::string* error) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba, png;
    if (!screen_ || !screen_->captureFrame(&w, &h, &rgba)) {
        *error = "shot " + name + ": no frame to read";
        return false;
    }
    if (!image::encodePng(w, h, rgba, &png)) {
        *error = "shot " + name + ": cannot encode the frame";
        return false;
    }
    lastShot_ = "data:image/png;base64," + base64(png);
    return true;
}

std::string PageHost::dump(bool oneLine) {
    return host::toJson(host::dumpScene(Director::shared().runningScene()), oneLine);
}

bool PageHost::writeDump(const std::string& name, const std::string&, std::string* error) {
    *error = "dump " + name + ": the page keeps no files of its own; dump - answers the tree";
    return false;
}

bool PageHost::openScreen(const std::string& name, std::string* error) {
    return opener_.open(name, error);
}

void PageHost::setBackground(bool background) {
    // Repeating the current state does nothing, so the app sees its two calls strictly in turn.
    if (background == background_ || !app_) return;
    background_ = background;
    if (background)
        app_->enteredBackground();
    else
        app_->willEnterForeground();
}

void PageHost::toggleMute() {
    Audio& a = Audio::shared();
    a.setMuted(!a.muted());
}

}  // namespace eng::web
