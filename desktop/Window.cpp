#include "desktop/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "desktop/DesktopApp.h"
#include "desktop/Sound.h"
#include "desktop/Start.h"
#include "engine/core/Director.h"
#include "engine/render/sdl/WindowContext.h"

namespace eng::desktop {

namespace {
constexpr int kMouse = 0;
constexpr double kLongestStep = 0.25;  // after a stall, don't leap the world ahead

// A window point → drawable pixels (high-DPI windows differ) → design space.
Vec2 toDesign(int x, int y, Size window, Size drawable) {
    float sx = window.width > 0 ? drawable.width / window.width : 1;
    float sy = window.height > 0 ? drawable.height / window.height : 1;
    return Director::shared().screenToDesign({float(x) * sx, float(y) * sy});
}
}  // namespace

void WindowInput::handle(const SDL_Event& e, Size window, Size drawable) {
    Director& d = Director::shared();
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT && !down_) {
                down_ = true;
                d.touchBegan(kMouse, toDesign(e.button.x, e.button.y, window, drawable));
            }
            break;
        case SDL_MOUSEMOTION:
            if (down_) d.touchMoved(kMouse, toDesign(e.motion.x, e.motion.y, window, drawable));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT && down_) {
                down_ = false;
                d.touchEnded(kMouse, toDesign(e.button.x, e.button.y, window, drawable));
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat &&
                (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                 e.key.keysym.sym == SDLK_AC_BACK))
                d.backKey();
            if (!e.key.repeat && e.key.keysym.sym == SDLK_m) toggleMute();
            break;
        case SDL_WINDOWEVENT:
            // A minimised window is an app in the background.
            if (DesktopApp* app = runningApp()) {
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) app->enteredBackground();
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) app->willEnterForeground();
            }
            break;
        default:
            break;
    }
}

int runWindow(Host& host) {
    const Options& o = host.options();
    Ref<WindowContext> ctx =
        WindowContext::create("Storybook", {float(o.width), float(o.height)}, true);
    if (!ctx) return 1;
    SDL_Window* window = ctx->window();
    host.setScreen(std::make_unique<Screen>(ctx));
    host.start();

    Director& d = Director::shared();
    WindowInput input;
    int frames = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = double(SDL_GetPerformanceFrequency());
    while (!input.quit() && !d.ended()) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        Size drawable = ctx->drawableSize();
        // The frame size follows the window before touches are converted.
        if (!(d.frameSize() == drawable)) d.setFrameSize(drawable);
        for (SDL_Event e; SDL_PollEvent(&e);) input.handle(e, {float(ww), float(wh)}, drawable);
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = std::min(kLongestStep, double(now - last) / freq);
        last = now;
        d.step(float(dt));
        if (d.ended()) break;
        Screen* s = host.screen();
        if (s && s->drawFrame()) s->present();
        if (o.frames > 0 && ++frames >= o.frames) break;
    }
    return 0;
}

}  // namespace eng::desktop
