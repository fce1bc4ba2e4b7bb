#include "desktop/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/sdl/WindowContext.h"

namespace eng::desktop {

namespace {
constexpr int kMouse = 0;
constexpr double kLongestStep = 0.25;  // after a stall, don't leap the world ahead

// A window point (SDL reports window units) → drawable pixels → design space.
Vec2 toDesign(SDL_Window* w, int x, int y) {
    int ww = 1, wh = 1, dw = 1, dh = 1;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_GL_GetDrawableSize(w, &dw, &dh);
    float sx = ww > 0 ? float(dw) / ww : 1, sy = wh > 0 ? float(dh) / wh : 1;
    return Director::shared().screenToDesign({x * sx, y * sy});
}
}  // namespace

int runWindow(Host& host) {
    const Options& o = host.options();
    Ref<WindowContext> ctx = WindowContext::create("Storybook", {float(o.width), float(o.height)},
                                                   true);
    if (!ctx) return 1;
    SDL_Window* window = ctx->window();
    host.setScreen(std::make_unique<Screen>(ctx));
    host.start();

    Director& d = Director::shared();
    bool down = false, quit = false;
    int frames = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double freq = double(SDL_GetPerformanceFrequency());
    while (!quit && !d.ended()) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: quit = true; break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !down) {
                        down = true;
                        d.touchBegan(kMouse, toDesign(window, e.button.x, e.button.y));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (down) d.touchMoved(kMouse, toDesign(window, e.motion.x, e.motion.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && down) {
                        down = false;
                        d.touchEnded(kMouse, toDesign(window, e.button.x, e.button.y));
                    }
                    break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE ||
                                          e.key.keysym.sym == SDLK_BACKSPACE ||
                                          e.key.keysym.sym == SDLK_AC_BACK))
                        d.backKey();
                    break;
                default: break;
            }
        }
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
