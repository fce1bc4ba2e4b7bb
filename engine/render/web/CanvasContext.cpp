/*
 * Opens a WebGL context on the canvas that a selector names and leaves it current. init() fills in
 * the selector and the handle; makeCurrent() and the destructor go by the handle, where 0 means
 * there is no context, while the two size calls address the canvas element through the selector.
 */
#include "engine/render/web/CanvasContext.h"

#include <emscripten/html5.h>

#include "engine/base/Log.h"

namespace eng {

Ref<CanvasContext> CanvasContext::create(const std::string& selector) {
    return eng::create<CanvasContext>(selector);
}

bool CanvasContext::init(const std::string& selector) {
    selector_ = selector;
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    // As the headless framebuffer: opaque, no depth, stencil or multisampling,
    // so a frame reads back as the desktop draws it.
    a.alpha = false;
    a.depth = false;
    a.stencil = false;
    a.antialias = false;
    a.premultipliedAlpha = false;
    a.preserveDrawingBuffer = false;
    a.majorVersion = 1;
    a.minorVersion = 0;
    a.enableExtensionsByDefault = true;
    handle_ = int(emscripten_webgl_create_context(selector_.c_str(), &a));
    // Failure comes back as zero or a negative code. It is reset to 0 because makeCurrent() and
    // the destructor test only for nonzero and would take an error code for a handle.
    if (handle_ <= 0) {
        log("webgl: no WebGL context for the canvas %s (%d)", selector_.c_str(), handle_);
        handle_ = 0;
        return false;
    }
    return makeCurrent();
}

CanvasContext::~CanvasContext() {
    if (handle_) emscripten_webgl_destroy_context(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(handle_));
}

bool CanvasContext::makeCurrent() {
    if (!handle_) return false;
    auto h = EMSCRIPTEN_WEBGL_CONTEXT_HANDLE(handle_);
    if (emscripten_webgl_get_current_context() == h) return true;
    if (emscripten_webgl_make_context_current(h) != EMSCRIPTEN_RESULT_SUCCESS) {
        log("webgl: cannot make the canvas's context current");
        return false;
    }
    return true;
}

Size CanvasContext::drawableSize() const {
    int w = 0, h = 0;
    if (emscripten_get_canvas_element_size(selector_.c_str(), &w, &h) != EMSCRIPTEN_RESULT_SUCCESS)
        return {};
    return {float(w), float(h)};
}

bool CanvasContext::setDrawableSize(int width, int height) {
    // Both sides must lie in 1..8192, checked before the canvas is touched: 8192x1 passes, 0x600
    // does not.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        log("webgl: bad canvas size %dx%d", width, height);
        return false;
    }
    return emscripten_set_canvas_element_size(selector_.c_str(), width, height) ==
           EMSCRIPTEN_RESULT_SUCCESS;
}

}  // namespace eng
