/*
 * Opens an SDL window, creates a GL ES 2.0 context for it and swaps its buffers on present. init()
 * stops at the first step that fails, and handles it has not reached stay null; the destructor,
 * makeCurrent(), drawableSize() and present() test them before use.
 */
#include "engine/render/sdl/WindowContext.h"

#include <SDL2/SDL.h>

#include "engine/base/Log.h"

namespace eng {

Ref<WindowContext> WindowContext::create(const std::string& title, Size size, bool resizable) {
    return eng::create<WindowContext>(title, size, resizable);
}

bool WindowContext::init(const std::string& title, Size size, bool resizable) {
    // Sizes are cut to whole numbers below: 0.5 is refused here, while 640.9 opens a window 640
    // wide.
    if (size.width < 1 || size.height < 1 || size.width > 16384 || size.height > 16384) {
        logWarning("sdl: bad window size %gx%g", size.width, size.height);
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        logWarning("sdl: no video: %s", SDL_GetError());
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (resizable) flags |= SDL_WINDOW_RESIZABLE;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               int(size.width), int(size.height), flags);
    if (!window_) {
        logWarning("sdl: cannot open a window: %s", SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        logWarning("sdl: no GL ES 2 context: %s", SDL_GetError());
        return false;
    }
    // Asks for swaps to wait for the display's refresh, so present() may block; a refusal is
    // ignored and the window still opens.
    SDL_GL_SetSwapInterval(1);
    return makeCurrent();
}

// SDL's video stays initialised after the window is gone: quitting it unloads
// the GL driver, which a next window would only load again.
WindowContext::~WindowContext() {
    // The context goes before the window it was created for.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
}

bool WindowContext::makeCurrent() {
    if (!context_) return false;
    if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) {
        logWarning("sdl: cannot make the context current: %s", SDL_GetError());
        return false;
    }
    return true;
}

// Asked afresh each time, since a high-DPI drawable can exceed the window's size: 800x600 may give
// 1600x1200. Without a window it is 0x0, which Screen::frameTarget() turns down.
Size WindowContext::drawableSize() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {float(w), float(h)};
}

void WindowContext::present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace eng
