#pragma once
// A GL ES 2.0 context and the framebuffer a frame is drawn into. Each host
// creates its own: android/HostContext (the context an embedding host made
// current), and on the desktop, as libraries of their own, egl/HeadlessContext
// (Mesa's surfaceless platform, an offscreen framebuffer) and sdl/WindowContext
// (a window).
#include <cstdint>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace eng {

class GlContext : public Object {
  public:
    virtual const char* driver() const = 0;
    // Makes the context current on the calling thread.
    virtual bool makeCurrent() = 0;
    // The drawable's size in pixels.
    virtual Size drawableSize() const = 0;
    // The framebuffer a frame goes to (0 for a window's own).
    virtual uint32_t framebuffer() const = 0;
    // Shows the finished frame (windows swap; the others do nothing).
    virtual void present() {}
};

}  // namespace eng
