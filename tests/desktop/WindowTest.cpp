// Window mode: mouse and keys become touches in design space and the back key;
// and the program opens a real window where a virtual display is available.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "desktop/FramePacer.h"
#include "desktop/Window.h"
#include "engine/core/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/desktop/Child.h"

using namespace eng;
using namespace eng::desktop;
using namespace eng::host;

namespace {

// Made-up SDL events go through a WindowInput into a DirectorHost, which passes them on to the one
// shared Director; the scene it runs holds this layer, which notes what arrives. The fixture sets
// up that chain afresh for each test, since the Director outlives the tests. The window title and
// the frame pacer are checked by plain calls. The window mode tests run the built program as a
// child process and judge it by its exit code, its error output and the recording it leaves.
class Recorder : public Layer {
  public:
    bool onTouchBegan(const Touch& t) override {
        points.push_back(t.location);
        return true;
    }
    void onTouchMoved(const Touch& t) override { points.push_back(t.location); }
    void onTouchEnded(const Touch& t) override {
        points.push_back(t.location);
        ++ended;
    }
    void onBackKey() override { ++backs; }
    std::vector<Vec2> points;
    int ended = 0, backs = 0;
};

// Motion and button events keep their coordinates in different members of SDL's event union, so
// the type decides which one is filled. The button matters only for presses and releases.
SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y;
    } else {
        e.button.x = x, e.button.y = y, e.button.button = button;
    }
    return e;
}

// SDL marks the key-downs it sends while a key is held with a repeat flag; passing true imitates
// one of those.
SDL_Event key(SDL_Keycode k, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.repeat = repeat;
    return e;
}

// The host's input side, straight to the director; background trips and
// full-screen toggles counted.
class DirectorHost : public ScriptHost {
  public:
    void step(float dt) override { Director::shared().step(dt); }
    // Every touch carries id 0, so the down, moves and up of a drag belong to one touch.
    void touchDown(Vec2 p) override { Director::shared().touchBegan(0, p); }
    void touchMove(Vec2 p) override { Director::shared().touchMoved(0, p); }
    void touchUp(Vec2 p) override { Director::shared().touchEnded(0, p); }
    void back() override { Director::shared().backKey(); }
    bool shot(const std::string&, std::string*) override { return false; }
    std::string dump(bool) override { return ""; }
    bool writeDump(const std::string&, const std::string&, std::string*) override { return false; }
    bool finished() const override { return false; }
    // Kept as a list rather than the last state, so a test can tell no call from one call and sees
    // repeated calls.
    void setBackground(bool on) override { trips.push_back(on); }
    std::vector<bool> trips;
};

SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

class WindowInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director& d = Director::shared();
        // The Director is shared by the whole process, so whatever an earlier test left in it is
        // cleared before the sizes and scene are set.
        d.reset();
        d.setDesignResolution({1024, 768}, ResolutionPolicy::ShowAll);
        d.setFrameSize({800, 500});  // letterboxed: the canvas is 666.7 wide from x 66.7
        Ref<Scene> s = Scene::create();
        layer = eng::create<Recorder>();
        layer->setTouchEnabled(true);
        layer->setBackKeyEnabled(true);
        s->add(layer);
        d.runWithScene(s);
    }
    void TearDown() override {
        Director::shared().reset();
        // The 800x500 frame would otherwise stay with the shared Director for later tests.
        Director::shared().setFrameSize({1024, 768});
    }
    Ref<Recorder> layer;
    DirectorHost host;
    int fullscreenToggles = 0;
    // Declared after host and the counter because members are built in that order, and input takes
    // host by reference on construction.
    WindowInput input{host, [this] { ++fullscreenToggles; }};
};

void expectNear(Vec2 got, Vec2 want) {
    // At this scale (500 / 768 = 0.651) one window pixel is about 1.54 design units, so a
    // tolerance of 0.5 still catches a position that is one pixel off.
    EXPECT_NEAR(got.x, want.x, 0.5) << "x";
    EXPECT_NEAR(got.y, want.y, 0.5) << "y";
}

}  // namespace

TEST_F(WindowInputTest, MouseIsOneTouchInDesignSpace) {
    Size window{800, 500};
    input.handle(mouse(SDL_MOUSEMOTION, 10, 10), window, window);  // no button: nothing
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 400, 250), window, window);
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 400, 250, SDL_BUTTON_RIGHT), window, window);
    // Pixel 66 lies just left of the canvas's edge at 66.7: (66 - 66.7) / 0.651 is about -1. A
    // drag into the letterbox bar is thus reported outside the design area, not clamped to 0.
    input.handle(mouse(SDL_MOUSEMOTION, 66, 0), window, window);
    input.handle(mouse(SDL_MOUSEBUTTONUP, 733, 499), window, window);
    // Five events leave three points: the motion before any press and the right button's press add
    // none.
    ASSERT_EQ(layer->points.size(), 3u);
    expectNear(layer->points[0], {512, 384});  // the middle of the window is the canvas's
    expectNear(layer->points[1], {-1, 768});   // top-left corner of the canvas, y up
    expectNear(layer->points[2], {1023.5, 1.5});
    EXPECT_EQ(layer->ended, 1);

    // A high-DPI window reports half the drawable's pixels.
    layer->points.clear();
    // The sizes are the window's, then the drawable's. (200, 125) in a 400x250 window doubles to
    // (400, 250) in the drawable, which is the design's middle again.
    input.handle(mouse(SDL_MOUSEBUTTONDOWN, 200, 125), {400, 250}, window);
    input.handle(mouse(SDL_MOUSEBUTTONUP, 200, 125), {400, 250}, window);
    ASSERT_EQ(layer->points.size(), 2u);
    expectNear(layer->points[0], {512, 384});
}

TEST_F(WindowInputTest, EscapeAndBackspaceAreTheBackKeyAndClosingQuits) {
    Size window{800, 500};
    input.handle(key(SDLK_ESCAPE), window, window);
    input.handle(key(SDLK_BACKSPACE), window, window);
    input.handle(key(SDLK_BACKSPACE, true), window, window);  // held down: once
    input.handle(key(SDLK_a), window, window);
    EXPECT_EQ(layer->backs, 2);
    EXPECT_FALSE(input.quit());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    input.handle(quit, window, window);
    // Closing only raises a flag; the caller has to look at quit() and end its own loop.
    EXPECT_TRUE(input.quit());
}

TEST_F(WindowInputTest, F11TogglesFullScreenAndOffTheScreenIsTheBackground) {
    Size window{800, 500};
    input.handle(key(SDLK_F11), window, window);
    input.handle(key(SDLK_F11, true), window, window);  // held down: once
    input.handle(key(SDLK_F11), window, window);
    EXPECT_EQ(fullscreenToggles, 2);
    EXPECT_EQ(layer->backs, 0);

    // Hidden directly after minimized still reports true, and shown after restored still reports
    // false: WindowInput passes on each change without comparing it to the last, so a host can be
    // told the same state twice.
    const struct {
        Uint8 event;
        std::vector<bool> trips;  // what the host is told: true = background
    } cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, {}},     {SDL_WINDOWEVENT_FOCUS_GAINED, {}},
        {SDL_WINDOWEVENT_MINIMIZED, {true}},  {SDL_WINDOWEVENT_HIDDEN, {true}},
        {SDL_WINDOWEVENT_RESTORED, {false}},  {SDL_WINDOWEVENT_SHOWN, {false}},
        {SDL_WINDOWEVENT_MAXIMIZED, {false}}, {SDL_WINDOWEVENT_RESIZED, {}},
    };
    for (const auto& c : cases) {
        host.trips.clear();
        input.handle(windowEvent(c.event), window, window);
        // The cast makes a failure print the event's number; a Uint8 would print as a character.
        EXPECT_EQ(host.trips, c.trips) << int(c.event);
    }
}

TEST(WindowTitle, NamesTheAppAndTheScreen) {
    EXPECT_EQ(windowTitle(""), "Storybook");
    EXPECT_EQ(windowTitle("OVBeeKissScene"),
              "Storybook - OVBeeKissScene - frog in the well: game two, the bees "
              "(no menu entry)");
    // A name without a known description stands alone in the title.
    EXPECT_EQ(windowTitle("DemoLayer"), "Storybook - DemoLayer");
}

TEST(FramePacer, WaitsOutTheDisplaysRefreshOrSixtyAFrameWhenUnknown) {
    const struct {
        int hz;
        double period;
    } cases[] = {{0, 1.0 / 60}, {-1, 1.0 / 60}, {60, 1.0 / 60}, {144, 1.0 / 144}, {30, 1.0 / 30}};
    for (const auto& c : cases) {
        FramePacer pacer(c.hz);
        EXPECT_DOUBLE_EQ(pacer.period(), c.period) << c.hz;
        EXPECT_DOUBLE_EQ(pacer.rest(10.0, 10.0), c.period) << c.hz;  // an instant frame
        // A frame that used a quarter of its period rests for the other three: at 60 Hz, 4.17 ms
        // of work leaves 12.5 ms. Adding to 10.0 rounds the small fraction, hence a tolerance
        // here.
        EXPECT_NEAR(pacer.rest(10.0, 10.0 + c.period / 4), c.period * 0.75, 1e-12) << c.hz;
        // A late frame gives exactly zero, not a negative rest.
        EXPECT_EQ(pacer.rest(10.0, 10.0 + c.period * 2), 0.0) << c.hz;  // a slow one: none
    }
}

TEST(WindowMode, OpensAWindowOnAVirtualDisplay) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    // Under LeakSanitizer the window's D-Bus connection is the system's, not ours.
    std::string lsan = std::string("LSAN_OPTIONS=suppressions=") + STORYBOOK_SOURCE_DIR +
                       "/tests/desktop/lsan-window.supp ";
    // The process id keeps test runs going on at the same time out of each other's folders.
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/storybook-window-test-" + std::to_string(::getpid());
    // A shell is needed because the LSAN_OPTIONS setting stands before the command as an
    // assignment. The -a lets xvfb-run pick a free display number, and --frames ends the program
    // by itself.
    Child c({"/bin/sh", "-c",
             lsan + "xvfb-run -a " + STORYBOOK_BIN + " --frames 20 --size 640x400 --data " + dir});
    ASSERT_TRUE(c.started());
    EXPECT_EQ(c.finish(), 0) << c.err();
    std::filesystem::remove_all(dir);
}

TEST(WindowMode, FullScreenOpensAScreenAndRecordsItsRealTimeFrames) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    std::string lsan = std::string("LSAN_OPTIONS=suppressions=") + STORYBOOK_SOURCE_DIR +
                       "/tests/desktop/lsan-window.supp ";
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/storybook-window-record-" + std::to_string(::getpid());
    Child c({"/bin/sh", "-c",
             lsan + "xvfb-run -a " + STORYBOOK_BIN +
                 " --frames 30 --fullscreen --open OVCanvasScene" + " --record " + dir +
                 "/session.txt --data " + dir + "/data"});
    ASSERT_TRUE(c.started());
    EXPECT_EQ(c.finish(), 0) << c.err();
    std::ifstream in(dir + "/session.txt");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The recording lies in this folder, so it is read into text before the folder goes.
    std::filesystem::remove_all(dir);
    EXPECT_NE(text.find("\nopen OVCanvasScene\n"), std::string::npos) << text;
    // Frames of exactly the script's standard length are recorded as "wait", others as "step", so
    // this needs at least one frame of real, uneven length.
    EXPECT_NE(text.find("\nstep "), std::string::npos) << text;
}

// Without a display the window mode does not run unseen: it names the cause
// and what to use instead, and fails.
TEST(WindowMode, WithoutADisplayItStopsAndSaysWhatToUse) {
    std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                      "/storybook-no-display-" + std::to_string(::getpid());
    // The variables are removed for the child alone. SDL_VIDEODRIVER goes too, as it could name a
    // driver that needs no display, and then the window would open after all.
    Child c({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER",
             STORYBOOK_BIN, "--frames", "60", "--data", dir});
    ASSERT_TRUE(c.started());
    // The exact code tells a deliberate stop from a crash or a normal end.
    EXPECT_EQ(c.finish(), 2) << c.err();
    std::filesystem::remove_all(dir);
    for (const char* what : {"no display", "--headless", "scripts/run"})
        EXPECT_NE(c.err().find(what), std::string::npos) << what << " in:\n" << c.err();
}
