#pragma once
// The context an embedding host (the Android activity's GL view) created and
// made current on the drawing thread. The renderer just uses it; the host says
// how big its surface is and presents the frame itself.
#include "engine/render/GlContext.h"

namespace eng {

class HostContext : public GlContext {
  public:
    // Null (logged) when no context is current on this thread.
    static Ref<HostContext> create(Size pixels);
    bool init(Size pixels);

    const char* driver() const override { return "host"; }
    bool makeCurrent() override;
    Size drawableSize() const override { return size_; }
    uint32_t framebuffer() const override { return framebuffer_; }
    // The host's surface changed size.
    void setDrawableSize(Size pixels) { size_ = pixels; }

  private:
    void* context_ = nullptr;
    uint32_t framebuffer_ = 0;
    Size size_;
};

}  // namespace eng
