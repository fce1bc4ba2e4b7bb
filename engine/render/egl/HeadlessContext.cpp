/*
 * Provides GL ES 2 without a window: a context on Mesa's surfaceless display, drawing into a
 * framebuffer backed by a texture. init goes from display to context to framebuffer and stops at
 * the first failure; whatever was stored in the members by then is released by the destructor. GL
 * calls need the context current, so init, resize and the destructor go through makeCurrent first.
 */
#include "engine/render/egl/HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "engine/base/Log.h"

namespace eng {

namespace {
// Every context shares the one surfaceless display. It stays initialised until
// the process ends: terminating it unloads the driver, and loading it again for
// the next context costs more than keeping it.

EGLDisplay surfacelessDisplay() {
    // Asked without a display, EGL lists the extensions of the client library itself, or gives
    // null if it can't.
    const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!ext || !std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
        log("egl: the surfaceless platform is not available (Mesa's EGL missing?)");
        return EGL_NO_DISPLAY;
    }
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) {
        log("egl: eglGetPlatformDisplayEXT is missing");
        return EGL_NO_DISPLAY;
    }
    return getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}
}  // namespace

Ref<HeadlessContext> HeadlessContext::create(Size pixels) {
    return eng::create<HeadlessContext>(pixels);
}

bool HeadlessContext::init(Size pixels) {
    if (pixels.width < 1 || pixels.height < 1 || pixels.width > 16384 || pixels.height > 16384) {
        log("egl: bad framebuffer size %gx%g", pixels.width, pixels.height);
        return false;
    }
    EGLDisplay dpy = surfacelessDisplay();
    if (dpy == EGL_NO_DISPLAY) return false;
    EGLint major = 0, minor = 0;
    // EGL allows initialising a display that is already initialised, so each context can do this
    // on the shared one.
    if (!eglInitialize(dpy, &major, &minor)) {
        log("egl: eglInitialize failed (0x%x)", eglGetError());
        return false;
    }
    display_ = dpy;
    eglBindAPI(EGL_OPENGL_ES_API);

    // With no surface to match, a context needs no configuration where the driver allows that.
    // Otherwise the first one able to do ES 2 is taken; the call can succeed with no match, hence
    // the test of n.
    EGLConfig config = EGL_NO_CONFIG_KHR;
    const char* ext = eglQueryString(dpy, EGL_EXTENSIONS);
    if (!ext || !std::strstr(ext, "EGL_KHR_no_config_context")) {
        const EGLint want[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLint n = 0;
        if (!eglChooseConfig(dpy, want, &config, 1, &n) || n < 1) {
            log("egl: no GL ES 2 configuration");
            return false;
        }
    }
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(dpy, config, EGL_NO_CONTEXT, attribs);
    if (ctx == EGL_NO_CONTEXT) {
        log("egl: cannot create a GL ES 2 context (0x%x)", eglGetError());
        return false;
    }
    // Stored before makeCurrent, which reads the member, and so that the destructor frees the
    // context if a later step fails.
    context_ = ctx;
    if (!makeCurrent()) return false;
    size_ = pixels;
    return makeFramebuffer();
}

// Names are made once and kept, so a resize only gives the texture new storage and the
// framebuffer's name stays the same. The old picture is lost, and the new contents are undefined
// until drawn. Fractions are cut off: a width of 640.5 gives 640 pixels, while size_ keeps 640.5.
bool HeadlessContext::makeFramebuffer() {
    if (!fbo_) glGenFramebuffers(1, &fbo_);
    if (!color_) glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(size_.width), GLsizei(size_.height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        log("egl: offscreen framebuffer incomplete (0x%x)", status);
        return false;
    }
    return true;
}

// A refused size leaves the present framebuffer and size_ untouched.
bool HeadlessContext::resize(Size pixels) {
    if (pixels.width < 1 || pixels.height < 1 || pixels.width > 16384 || pixels.height > 16384) {
        log("egl: bad framebuffer size %gx%g", pixels.width, pixels.height);
        return false;
    }
    if (!makeCurrent()) return false;
    size_ = pixels;
    return makeFramebuffer();
}

bool HeadlessContext::makeCurrent() {
    if (!context_) return false;
    auto dpy = static_cast<EGLDisplay>(display_);
    auto ctx = static_cast<EGLContext>(context_);
    // Skips the switch when nothing would change. The comparison is per thread, as EGL keeps a
    // current context for each one.
    if (eglGetCurrentContext() == ctx) return true;
    if (!eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        log("egl: eglMakeCurrent failed (0x%x)", eglGetError());
        return false;
    }
    return true;
}

HeadlessContext::~HeadlessContext() {
    if (!display_) return;
    auto dpy = static_cast<EGLDisplay>(display_);
    if (context_) {
        if (makeCurrent()) {
            if (fbo_) glDeleteFramebuffers(1, &fbo_);
            if (color_) glDeleteTextures(1, &color_);
        }
        // EGL puts off destroying a context while it is current, so it is released first. Its GL
        // objects go before that, while they can still be reached.
        eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(dpy, static_cast<EGLContext>(context_));
    }
}

}  // namespace eng
