#include "engine/render/Screen.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/assets/Files.h"
#include "engine/assets/Texture.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/ScenePictures.h"
#include "engine/scene/TransitionScene.h"

namespace eng {

Screen::Screen(Ref<GlContext> context) : context_(std::move(context)) {
    Graphics::setCurrent(this);
    late_.screen = this;
    renderer_.setLateDecodes(&late_);
}

// Another Screen may have registered itself since, so the registration is cleared only if it is
// still this one. GL names can be deleted only in their own context; when that cannot be made
// current, the renderer is told so before its destructor runs, right after this body.
Screen::~Screen() {
    if (Graphics::current() == this) Graphics::setCurrent(nullptr);
    if (context_ && context_->makeCurrent()) {
        dropOffscreen();
    } else {
        renderer_.contextLost();
    }
}

// The context must be current. The zeroed size can't equal a valid request, which is at least 1x1,
// so the next renderOffscreen builds a new target. The texture named by pictureAttached_ is only
// forgotten, as it was obtained from the renderer.
void Screen::dropOffscreen() {
    if (offscreenFbo_) glDeleteFramebuffers(1, &offscreenFbo_);
    if (offscreenColor_) glDeleteTextures(1, &offscreenColor_);
    if (pictureFbo_) glDeleteFramebuffers(1, &pictureFbo_);
    offscreenFbo_ = offscreenColor_ = 0;
    offscreenW_ = offscreenH_ = 0;
    pictureFbo_ = pictureAttached_ = 0;
}

void Screen::replaceContext(Ref<GlContext> context) {
    renderer_.contextLost();
    offscreenFbo_ = offscreenColor_ = 0;
    offscreenW_ = offscreenH_ = 0;
    pictureFbo_ = pictureAttached_ = 0;
    framePrepared_ = false;
    context_ = std::move(context);
}

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

bool Screen::drawFrame() {
    return drawFrame(!hold_);
}

bool Screen::frameTarget(RenderTarget* t) {
    Director& d = Director::shared();
    Size px = context_->drawableSize();
    if (px.width < 1 || px.height < 1) return false;
    if (!(d.frameSize() == px)) d.setFrameSize(px);
    t->framebuffer = context_->framebuffer();
    t->pixels = px;
    t->viewport = d.viewport();
    t->world = {0, 0, d.designSize().width, d.designSize().height};
    t->clear = {0, 0, 0, 1};
    return true;
}

bool Screen::drawFrame(bool exact) {
    const double now = steadySeconds();
    double deadline = now + holdSeconds_;
    // The frame that changed screens has spent its time on leaving the last
    // one: the new one's pictures wait for the next frame (a frame given no
    // time at all still does its one piece of work).
    bool spent = false;
    if (leftAt_ > 0) {
        deadline = std::min(deadline, leftAt_ + holdSeconds_);
        spent = holdSeconds_ > 0;
    }
    leftAt_ = 0;
    if (!context_ || !context_->makeCurrent()) return false;
    RenderTarget t;
    if (!frameTarget(&t)) return false;
    takeLate(exact, deadline);
    const bool ready = enterNewScene(exact, deadline, !spent);
    const bool drawnAlready = framePrepared_ && !ready;
    framePrepared_ = false;
    if (drawnAlready) {
        ++heldFrames_;  // the last screen's picture is in the frame already
    } else {
        if (!renderer_.begin(t)) return false;
        if (ready) {
            late_.on = hold_ && !exact;
            Director::shared().draw(renderer_);
            late_.on = false;
        } else {
            drawHeld();
        }
        renderer_.end();
    }
    if (hold_) decodePendingScene();
    return true;
}

namespace {
// The renderer takes a new screen's pictures as they are decoded.
class RendererUploads : public PictureUploader {
  public:
    explicit RendererUploads(Renderer& renderer) : renderer_(renderer) {}
    void reserve(const Texture& picture) override { renderer_.reserve(picture); }
    void upload(const Texture& picture) override { renderer_.upload(picture); }
    void uploadRows(const Texture& picture, int first, int count, const uint8_t* rows,
                    bool last) override {
        renderer_.uploadRows(picture, first, count, rows, last);
    }

  private:
    Renderer& renderer_;
};
}  // namespace

bool Screen::enterNewScene(bool exact, double deadline, bool work) {
    Scene* running = Director::shared().runningScene();
    if (running == decodedFor_) return true;
    if (!entry_ || entryFor_ != running) {
        // What was decoded while it was waiting to be shown is kept.
        if (pending_ && pendingFor_ == running)
            entry_ = std::move(pending_);
        else
            entry_ = std::make_unique<PictureDecode>();
        pending_.reset();
        pendingFor_ = nullptr;
        entryFor_ = running;
        auto* t = dynamic_cast<TransitionScene*>(running);
        entry_->add({running, t ? t->incoming() : nullptr, t ? t->outgoing() : nullptr}, true);
    }
    RendererUploads uploads(renderer_);
    if (exact) {
        entry_->finish(&uploads);
    } else if (!entry_->done() && !(work && entry_->takeReady(&uploads, deadline))) {
        // What went up waits on the GPU for the frame that shows it.
        renderer_.keepUploads(true);
        return false;
    }
    renderer_.keepUploads(false);
    entry_.reset();
    entryFor_ = nullptr;
    decodedFor_ = running;
    held_.reset();
    return true;
}

void Screen::takeLate(bool exact, double deadline) {
    if (!lateDecode_) return;
    RendererUploads uploads(renderer_);
    if (exact)
        lateDecode_->finish(&uploads);
    else
        lateDecode_->takeReady(&uploads, deadline);
    if (lateDecode_->done()) lateDecode_.reset();
}

bool Screen::Late::later(const Texture& picture) {
    if (!on) return false;
    std::unique_ptr<PictureDecode>& decode = screen->lateDecode_;
    if (!decode) decode = std::make_unique<PictureDecode>();
    size_t before = decode->size();
    if (!decode->add(picture, true)) return false;
    if (decode->size() != before) {
        ++screen->lateCount_;
        decode->start();
    }
    return true;
}

void Screen::decodePendingScene() {
    Director& d = Director::shared();
    Scene* next = d.pendingScene();
    if (!next || next == pendingFor_ || next == d.runningScene()) return;
    pending_ = std::make_unique<PictureDecode>();
    pendingFor_ = next;
    auto* t = dynamic_cast<TransitionScene*>(next);
    pending_->add({next, t ? t->incoming() : nullptr}, false);
    pending_->start();
}

void Screen::sceneLeaving(Node& scene) {
    // A screen never shown leaves the picture before it in place.
    if (!hold_ || &scene != decodedFor_ || !context_ || renderer_.drawing()) return;
    leftAt_ = steadySeconds();
    Director& d = Director::shared();
    // The next frame shows it as it is drawn now, and the frames after it
    // a picture of it taken now: one the GPU finishes meanwhile, so showing
    // it waits for nothing.
    RenderTarget t;
    if (!context_->makeCurrent() || !frameTarget(&t) || !renderer_.begin(t)) return;
    scene.visit(renderer_, Affine::identity(), 255, Color3::white());
    renderer_.end();
    framePrepared_ = true;
    Rect vp = d.viewport();
    Size design = d.designSize();
    int w = int(std::lround(vp.size.width)), h = int(std::lround(vp.size.height));
    if (w < 1 || h < 1 || design.width <= 0 || design.height <= 0) return;
    Affine toPicture = Affine::scaling(float(w) / design.width, float(h) / design.height);
    if (!renderToTexture(w, h, {0, 0, 0, 1},
                         [&](Drawer& drawer) {
                             scene.visit(drawer, toPicture, 255, Color3::white());
                         },
                         held_))
        held_.reset();
}

void Screen::drawHeld() {
    ++heldFrames_;
    if (!held_ || !holds(*held_)) return;
    // The picture's first row is its top, as in pictures from files.
    Size design = Director::shared().designSize();
    const Color4 white{255, 255, 255, 255};
    const Vertex corners[4] = {{{0, 0}, {0, 1}, white},
                               {{design.width, 0}, {1, 1}, white},
                               {{0, design.height}, {0, 0}, white},
                               {{design.width, design.height}, {1, 0}, white}};
    renderer_.quad(held_.get(), corners, BlendMode::premultiplied());
}

bool Screen::readFrame(int* width, int* height, std::vector<uint8_t>* out) {
    if (!context_ || !context_->makeCurrent()) return false;
    Size px = context_->drawableSize();
    int w = int(px.width), h = int(px.height);
    // Another target may have been bound since the frame was drawn. The sizes are written only
    // after a successful read, and either pointer may be null.
    glBindFramebuffer(GL_FRAMEBUFFER, context_->framebuffer());
    if (!Renderer::readPixels(0, 0, w, h, out)) return false;
    if (width) *width = w;
    if (height) *height = h;
    return true;
}

bool Screen::captureFrame(int* width, int* height, std::vector<uint8_t>* out) {
    return drawFrame(true) && readFrame(width, height, out);
}

bool Screen::screenshot(const std::string& path) {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba, png;
    if (!captureFrame(&w, &h, &rgba)) {
        logWarning("screen: no frame for '%s'", path.c_str());
        return false;
    }
    // The frame is opaque, so its pixels are already straight alpha.
    if (!image::encodePng(w, h, rgba, &png)) {
        logWarning("screen: cannot encode '%s'", path.c_str());
        return false;
    }
    std::string error;
    if (!writeFileAtomic(path, png.data(), png.size(), &error)) {
        logWarning("screen: cannot write '%s': %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The fixed limit is tested first as it needs no GL; the GPU's own limit can be asked only with
// the context current. Should that query fail, maxSize stays 0 and every size is refused.
bool Screen::offscreenSizeFits(int width, int height) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        log("screen: bad offscreen size %dx%d", width, height);
        return false;
    }
    if (!context_ || !context_->makeCurrent()) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (width > maxSize || height > maxSize) {
        log("screen: offscreen size %dx%d is over the GPU's %d", width, height, maxSize);
        return false;
    }
    return true;
}

namespace {
// A picture taken is whole: nothing in it waits for a late decode.
struct NotLate {
    explicit NotLate(bool& on) : on_(on), was_(on) { on_ = false; }
    ~NotLate() { on_ = was_; }
    bool& on_;
    bool was_;
};
}  // namespace

bool Screen::renderToTexture(int width, int height, Color4F clear,
                             const std::function<void(Drawer&)>& content,
                             Ref<Texture>& picture) {
    NotLate whole(late_.on);
    // No GL queries here: each one waits for the driver to catch up.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        log("screen: bad offscreen size %dx%d", width, height);
        return false;
    }
    if (!context_ || (!renderer_.drawing() && !context_->makeCurrent())) return false;
    Ref<Texture> target = picture;
    if (!target || !target->gpuOnly() || target->width() != width || target->height() != height)
        target = Texture::onGpu(width, height, "snapshot");
    uint32_t name = target ? renderer_.gpuPicture(*target) : 0;
    if (!name) return false;
    // What is gathered for the target drawn now goes there before the binding changes.
    if (renderer_.drawing()) renderer_.flush();
    if (!pictureFbo_) glGenFramebuffers(1, &pictureFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, pictureFbo_);
    // Attached every time: a deleted texture's name may come back for another one.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    if (name != pictureAttached_) {
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log("screen: picture framebuffer incomplete (0x%x)", status);
            glBindFramebuffer(GL_FRAMEBUFFER, context_->framebuffer());
            pictureAttached_ = 0;
            return false;
        }
        pictureAttached_ = name;
    }
    RenderTarget t;
    t.framebuffer = pictureFbo_;
    t.pixels = {float(width), float(height)};
    t.viewport = {0, 0, float(width), float(height)};
    // Upside down, so the texture's first row is the picture's top row, as in
    // pictures loaded from files.
    t.world = {0, float(height), float(width), -float(height)};
    t.clear = clear;
    bool ok = renderer_.begin(t);
    if (ok) {
        if (content) content(renderer_);
        renderer_.end();  // back to the target drawn before, if any
    }
    if (!renderer_.drawing()) glBindFramebuffer(GL_FRAMEBUFFER, context_->framebuffer());
    if (ok) picture = std::move(target);
    return ok;
}

bool Screen::holds(const Texture& picture) {
    if (!picture.gpuOnly()) return true;
    // In the middle of a frame the context is current already (asking again
    // costs the driver a system call).
    if (!context_ || (!renderer_.drawing() && !context_->makeCurrent())) return false;
    // Asked for a picture's GL texture, the renderer makes a new, blank one when
    // the old one is gone (its context lost, or unused so long it was deleted).
    size_t before = renderer_.residentTextures();
    // The order matters: gpuPicture must run before the second count. With 12 textures resident, a
    // picture still there leaves 12 and gives true; one made anew gives 13 and false, and its
    // blank texture remains.
    return renderer_.gpuPicture(picture) != 0 && renderer_.residentTextures() == before;
}

bool Screen::renderOffscreen(int width, int height, Color4F clear,
                             const std::function<void(Drawer&)>& content,
                             std::vector<uint8_t>* out) {
    NotLate whole(late_.on);
    if (!offscreenSizeFits(width, height)) return false;
    // One target is kept for the next picture of the same size (photos repeat).
    if (width != offscreenW_ || height != offscreenH_) {
        GLint outer = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outer);
        dropOffscreen();
        glGenFramebuffers(1, &offscreenFbo_);
        glGenTextures(1, &offscreenColor_);
        glBindTexture(GL_TEXTURE_2D, offscreenColor_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, offscreenFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, offscreenColor_,
                               0);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(outer));
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            log("screen: offscreen framebuffer incomplete (0x%x)", status);
            dropOffscreen();
            return false;
        }
        offscreenW_ = width, offscreenH_ = height;
    }
    RenderTarget t;
    t.framebuffer = offscreenFbo_;
    t.pixels = {float(width), float(height)};
    t.viewport = t.world = {0, 0, float(width), float(height)};
    t.clear = clear;
    if (!renderer_.begin(t)) return false;
    if (content) content(renderer_);
    renderer_.flush();
    bool ok = Renderer::readPixels(0, 0, width, height, out);
    renderer_.end();
    return ok;
}

}  // namespace eng
