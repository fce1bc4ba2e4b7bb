#pragma once
// A window with a GL ES 2.0 context, through SDL2. The window's own events are
// the host's business (window()).
#include <string>

#include "engine/render/GlContext.h"

struct SDL_Window;

namespace eng {

class WindowContext : public GlContext {
  public:
    // Null (logged) when there is no display or no GL ES 2 for it.
    static Ref<WindowContext> create(const std::string& title, Size size, bool resizable);
    bool init(const std::string& title, Size size, bool resizable);
    ~WindowContext() override;

    const char* driver() const override { return "sdl"; }
    bool makeCurrent() override;
    Size drawableSize() const override;
    uint32_t framebuffer() const override { return 0; }
    void present() override;

    SDL_Window* window() const { return window_; }

  private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace eng
