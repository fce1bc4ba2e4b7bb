#pragma once
// A WebGL 1 context (GL ES 2.0 as emscripten offers it) on a canvas of the
// page. The page lays the canvas out; the host sets its size in pixels (the
// laid-out size times the device pixel ratio), which is the drawable size.
#include <string>

#include "engine/render/GlContext.h"

namespace eng {

class CanvasContext : public GlContext {
  public:
    // `selector` names the canvas ("#canvas"). Null (logged) when the browser
    // gives no WebGL for it.
    static Ref<CanvasContext> create(const std::string& selector);
    bool init(const std::string& selector);
    ~CanvasContext() override;

    const char* driver() const override { return "webgl"; }
    bool makeCurrent() override;
    Size drawableSize() const override;
    uint32_t framebuffer() const override { return 0; }

    // The canvas's size in pixels (its drawing buffer); false when it cannot be set.
    bool setDrawableSize(int width, int height);
    const std::string& selector() const { return selector_; }

  private:
    std::string selector_;
    int handle_ = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
};

}  // namespace eng
