#pragma once
// A GL ES 2.0 context without any display: EGL on Mesa's surfaceless platform,
// drawing into an offscreen framebuffer of a chosen size. Tests, screenshots,
// benchmarks and the headless program use it; no GPU is needed (llvmpipe).
#include "engine/render/GlContext.h"

namespace eng {

class HeadlessContext : public GlContext {
  public:
    // Null (logged) when EGL, the surfaceless platform or GL ES 2 is missing.
    static Ref<HeadlessContext> create(Size pixels);
    bool init(Size pixels);
    ~HeadlessContext() override;

    const char* driver() const override { return "egl"; }
    bool makeCurrent() override;
    Size drawableSize() const override { return size_; }
    uint32_t framebuffer() const override { return fbo_; }
    // A new size for the offscreen framebuffer (its contents are lost).
    bool resize(Size pixels);

  private:
    bool makeFramebuffer();
    void* display_ = nullptr;
    void* context_ = nullptr;
    uint32_t fbo_ = 0, color_ = 0;
    Size size_;
};

}  // namespace eng
