#pragma once
// The director's scenes drawn through a GL context: the frame (the design
// canvas projected onto the director's viewport, black around it), screenshots
// and offscreen pictures. While it lives it is the process's eng::Graphics.
#include <string>
#include <vector>

#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/Scene.h"

namespace eng {

class Screen : public Graphics {
  public:
    explicit Screen(Ref<GlContext> context);
    ~Screen() override;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Draws the running scene into the context's framebuffer. The director's
    // frame size follows the drawable's size first, so touches and drawing agree.
    bool drawFrame();
    void present() { context_->present(); }
    // Reads back the frame last drawn (RGBA8, rows top-down).
    bool readFrame(int* width, int* height, std::vector<uint8_t>* out);
    // Draws a frame and writes it as a PNG file (any path; not traced).
    bool screenshot(const std::string& path);

    // The context was lost; `context` replaces it (shaders and textures reload).
    void replaceContext(Ref<GlContext> context);

    Renderer& renderer() { return renderer_; }
    GlContext& context() { return *context_; }

    // Graphics
    bool renderOffscreen(int width, int height, Color4F clear,
                         const std::function<void(Drawer&)>& content,
                         std::vector<uint8_t>* out) override;
    bool renderToTexture(int width, int height, Color4F clear,
                         const std::function<void(Drawer&)>& content,
                         Ref<Texture>& picture) override;
    bool holds(const Texture& picture) override;
    bool captureFrame(int* width, int* height, std::vector<uint8_t>* out) override;

  private:
    void dropOffscreen();
    // A scene not drawn before gets its pictures decoded all at once, in parallel.
    void decodeNewScene();
    bool offscreenSizeFits(int width, int height);
    Ref<GlContext> context_;
    Renderer renderer_;  // after context_: destroyed first, while the context lives
    uint32_t offscreenFbo_ = 0, offscreenColor_ = 0;
    int offscreenW_ = 0, offscreenH_ = 0;
    uint32_t pictureFbo_ = 0, pictureAttached_ = 0;  // draws into GPU-only pictures
    const Scene* decodedFor_ = nullptr;  // compared only
};

}  // namespace eng
