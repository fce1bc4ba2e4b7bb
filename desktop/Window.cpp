/*
 * Runs the program in an SDL window. Each pass of the loop matches the director's frame size to
 * the window, hands the waiting SDL events to WindowInput, steps the host by the elapsed time,
 * draws, and sleeps for what is left of the frame. WindowInput turns events into host calls and
 * keeps the quit flag that the loop checks before its next pass.
 */
#include "desktop/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "desktop/FramePacer.h"
#include "engine/core/Director.h"
#include "engine/render/sdl/WindowContext.h"
#include "engine/scene/TransitionScene.h"
#include "host/ScreenTable.h"

namespace eng::desktop {

namespace {
constexpr double kLongestStep = 0.25;  // after a stall, don't leap the world ahead

// The screen shown: during a page turn, the page it turns to.
std::string shownLayer(Scene* s) {
    // A transition wraps the page it leads to, so the title changes when the turn begins, not when
    // it ends.
    if (auto* t = dynamic_cast<TransitionScene*>(s)) s = t->incoming();
    return s ? s->firstLayerName() : "";
}

// A display to show a window on. Without one SDL falls back to a driver that
// draws nowhere, and the program would run unseen and never end; a driver
// asked for by name (SDL_VIDEODRIVER) is taken as meant.
bool displayPresent(std::string* why) {
    // The video subsystem has to be initialised first, because SDL has no current driver to name
    // before that.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *why = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(asked && *asked)) {
        *why = std::string("SDL found only its '") + driver + "' video driver, which shows nothing";
        return false;
    }
    return true;
}

// A window point → drawable pixels (high-DPI windows differ) → design space.
Vec2 toDesign(int x, int y, Size window, Size drawable) {
    // With a window 800 units wide and a drawable of 1600 pixels, sx is 2 and a click at x = 100
    // lands on pixel 200. A zero size gives a scale of 1 instead of a division by zero.
    float sx = window.width > 0 ? drawable.width / window.width : 1;
    float sy = window.height > 0 ? drawable.height / window.height : 1;
    return Director::shared().screenToDesign({float(x) * sx, float(y) * sy});
}
}  // namespace

void WindowInput::handle(const SDL_Event& e, Size window, Size drawable) {
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // down_ keeps touches paired: the host gets one down, then its moves, then one up,
            // even if SDL reports a second press or a stray release.
            if (e.button.button == SDL_BUTTON_LEFT && !down_) {
                down_ = true;
                host_.touchDown(toDesign(e.button.x, e.button.y, window, drawable));
            }
            break;
        case SDL_MOUSEMOTION:
            // Motion without the button held is only hovering, which a touch screen does not have.
            if (down_) host_.touchMove(toDesign(e.motion.x, e.motion.y, window, drawable));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && down_) {
                down_ = false;
                host_.touchUp(toDesign(e.button.x, e.button.y, window, drawable));
            }
            break;
        case SDL_KEYDOWN:
            // A held key sends repeated key-down events; without this one long press would go back
            // several times or flip mute and full screen to and fro.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                e.key.keysym.sym == SDLK_AC_BACK)
                host_.back();
            if (e.key.keysym.sym == SDLK_m) host_.toggleMute();
            if (e.key.keysym.sym == SDLK_F11 && toggleFullscreen_) toggleFullscreen_();
            break;
        case SDL_WINDOWEVENT:
            // Off the screen is the phone's background; the focus alone is not.
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    host_.setBackground(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    host_.setBackground(false);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

std::string windowTitle(const std::string& layerName) {
    std::string title = "Storybook";
    if (layerName.empty()) return title;
    title += " - " + layerName;
    // A layer that is not in the screen table still gets its name in the title, just without a
    // description.
    if (const host::ScreenEntry* s = host::findScreen(layerName))
        title += std::string(" - ") + s->what;
    return title;
}

int runWindow(Host& host) {
    const Options& o = host.options();
    if (std::string why; !displayPresent(&why)) {
        std::fprintf(stderr,
                     "storybook: no display to open a window on (%s).\n"
                     "  Play without one with --headless (a script of commands: see --help),\n"
                     "  or use scripts/run, which plays a headless tour when there is no display.\n",
                     why.c_str());
        return 2;
    }
    Ref<WindowContext> ctx =
        WindowContext::create("Storybook", {float(o.width), float(o.height)}, true);
    if (!ctx) return 1;
    SDL_Window* window = ctx->window();
    auto screen = std::make_unique<Screen>(ctx);
    screen->setHoldWhileEntering(true);  // frames go on while a screen's pictures decode
    // The host owns the screen from here on, so the loop asks host.screen() for it each frame.
    host.setScreen(std::move(screen));

    FramePacer pacer;
    auto followDisplay = [&] {
        SDL_DisplayMode mode{};
        int display = SDL_GetWindowDisplayIndex(window);
        // SDL reports 0 for an unknown refresh rate, and a failed lookup is passed on as the same
        // value.
        pacer.setRefresh(
            display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
    };
    auto toggleFullscreen = [&] {
        // The desktop full-screen flag includes SDL's plain full-screen bit, so either mode counts
        // as full here.
        bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        followDisplay();
    };
    if (o.fullscreen) toggleFullscreen();
    followDisplay();
    host.start();

    Director& d = Director::shared();
    WindowInput input(host, toggleFullscreen);
    std::string shown;
    int frames = 0;
    const double freq = double(SDL_GetPerformanceFrequency());
    auto seconds = [freq] { return double(SDL_GetPerformanceCounter()) / freq; };
    double last = seconds();
    while (!input.quit() && !d.ended()) {
        double frameStart = seconds();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        Size drawable = ctx->drawableSize();
        // The frame size follows the window before touches are converted.
        if (!(d.frameSize() == drawable)) d.setFrameSize(drawable);
        for (SDL_Event e; SDL_PollEvent(&e);) {
            // The window may now be on a display with another refresh rate.
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MOVED)
                followDisplay();
            input.handle(e, {float(ww), float(wh)}, drawable);
        }
        double now = seconds();
        // After a stall of 2 s the world moves by 0.25 s. As last is set to now, the other 1.75 s
        // are dropped and not caught up in later frames.
        double dt = std::min(kLongestStep, now - last);
        last = now;
        host.step(float(dt));
        // The step itself may end the director, and then nothing more is shown or drawn.
        if (d.ended()) break;
        // The title is set only when the layer changes, not on every frame.
        if (std::string layer = shownLayer(d.runningScene()); layer != shown) {
            shown = layer;
            SDL_SetWindowTitle(window, windowTitle(shown).c_str());
        }
        Screen* s = host.screen();
        if (s && s->drawFrame()) s->present();
        // Passes count towards the limit whether or not anything was drawn, and the last one
        // leaves without the pacing sleep.
        if (o.frames > 0 && ++frames >= o.frames) break;
        double rest = pacer.rest(frameStart, seconds());
        // SDL_Delay takes whole milliseconds and the cast rounds down: a rest of 0.0125 s sleeps
        // 12 ms, and one under 1 ms is skipped.
        if (rest >= 0.001) SDL_Delay(Uint32(rest * 1000));
    }
    return 0;
}

}  // namespace eng::desktop
