#pragma once
// The director's scenes drawn through a GL context: the frame (the design
// canvas projected onto the director's viewport, black around it), screenshots
// and offscreen pictures. While it lives it is the process's eng::Graphics.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/GlContext.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/Scene.h"
#include "engine/scene/ScenePictures.h"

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
    // For a host that shows its frames as they come: a new screen is not
    // shown until its pictures are decoded and on the GPU, and meanwhile its
    // frames show the last picture of the screen before. The pictures are
    // decoded on worker threads from the moment the screen is asked for, and
    // each frame takes and sends up only what a few milliseconds allow, so no
    // frame waits for all of them. Off (the default), the first frame of a
    // new screen takes everything it needs at once, as a screenshot must
    // (captureFrame and screenshot always do). `seconds` is what a frame
    // spends on the pictures at most (one piece of work at least).
    void setHoldWhileEntering(bool on, double seconds = 0.003) {
        hold_ = on;
        holdSeconds_ = seconds;
    }
    // Frames drawn with the picture held, since the screen was made.
    int heldFrames() const { return heldFrames_; }
    // Such a host's frames also leave out, for the frames their decode
    // takes, sprites whose pictures are new to the screen after it is shown
    // (they are decoded on worker threads meanwhile): how many were.
    int lateDecodes() const { return lateCount_; }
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
    void sceneLeaving(Node& scene) override;

  private:
    bool drawFrame(bool exact);
    // The frame's target, the director's frame size following the drawable's.
    bool frameTarget(RenderTarget* target);
    void dropOffscreen();
    // A scene not drawn before gets its pictures decoded in parallel: all at
    // once when `exact`, else as far as `deadline` allows (nothing without
    // `work`). False while it is not ready to be shown.
    bool enterNewScene(bool exact, double deadline, bool work);
    // A scene asked for in the step just drawn starts decoding now.
    void decodePendingScene();
    void drawHeld();
    // Takes in what the late decodes have done (all of it when `exact`).
    void takeLate(bool exact, double deadline);
    struct Late : Renderer::LateDecodes {
        Screen* screen = nullptr;
        bool on = false;  // only while the frame itself is drawn, never for a picture taken
        bool later(const Texture& picture) override;
    };
    bool offscreenSizeFits(int width, int height);
    Ref<GlContext> context_;
    Renderer renderer_;  // after context_: destroyed first, while the context lives
    uint32_t offscreenFbo_ = 0, offscreenColor_ = 0;
    int offscreenW_ = 0, offscreenH_ = 0;
    uint32_t pictureFbo_ = 0, pictureAttached_ = 0;  // draws into GPU-only pictures
    const Scene* decodedFor_ = nullptr;  // compared only
    bool hold_ = false;
    double holdSeconds_ = 0;
    int heldFrames_ = 0;
    std::unique_ptr<PictureDecode> entry_, pending_;
    const Scene* entryFor_ = nullptr;  // compared only
    const Scene* pendingFor_ = nullptr;
    Ref<Texture> held_;  // the last screen's picture, on the GPU
    bool framePrepared_ = false;  // the frame being made shows it already
    double leftAt_ = 0;  // when the last screen began leaving, in the frame being made
    Late late_;
    std::unique_ptr<PictureDecode> lateDecode_;
    int lateCount_ = 0;
};

}  // namespace eng
