#include "engine/render/android/HostContext.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "engine/base/Log.h"

namespace eng {

Ref<HostContext> HostContext::create(Size pixels) {
    return eng::create<HostContext>(pixels);
}

bool HostContext::init(Size pixels) {
    EGLContext ctx = eglGetCurrentContext();
    if (ctx == EGL_NO_CONTEXT) {
        log("host: no GL context is current on this thread");
        return false;
    }
    context_ = ctx;
    // Hosts may draw into a framebuffer of their own; use the one they left bound.
    GLint fb = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
    framebuffer_ = uint32_t(fb);
    size_ = pixels;
    return true;
}

bool HostContext::makeCurrent() {
    // The host owns the context; it only has to be the current one.
    if (eglGetCurrentContext() != static_cast<EGLContext>(context_)) {
        log("host: the host's context is no longer current");
        return false;
    }
    return true;
}

}  // namespace eng
