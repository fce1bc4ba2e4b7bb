/*
 * Records what nodes draw between begin() and end(), then has the current Graphics replay that
 * recording offscreen and keeps the resulting pixels as a texture. draw() needs an open recording,
 * and end() closes it whether or not the rendering succeeds. A failed end() leaves the texture of
 * an earlier success in place, and saveToFile() works from that texture alone.
 */
#include "engine/scene/RenderTexture.h"

#include <memory>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/scene/DrawRecording.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/Node.h"

namespace eng {

Ref<RenderTexture> RenderTexture::create(int width, int height) {
    return eng::create<RenderTexture>(width, height);
}

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        log("render texture: bad size %dx%d", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

RenderTexture::~RenderTexture() {
    delete rec_;
}

bool RenderTexture::begin() {
    if (!Graphics::current()) {
        log("render texture: no graphics, the %dx%d picture is not drawn", width_, height_);
        return false;
    }
    if (recording_) log("render texture: begin() again before end(); starting over");
    // Drops a recording that was never ended; otherwise rec_ is null here and the delete does
    // nothing.
    delete rec_;
    rec_ = new DrawRecording;  // what the nodes draw, kept until end()
    recording_ = true;
    return true;
}

void RenderTexture::draw(Node* node) {
    if (!node) return;
    if (!recording_) {
        log("render texture: draw() outside begin()/end()");
        return;
    }
    Node* parent = node->parent();
    // visit() applies the node's own transform, so it is handed the parent's world transform.
    // Opacity 255 and white leave out the fading and tint of the ancestors.
    node->visit(*rec_, parent ? parent->toWorldTransform() : Affine::identity(), 255,
                Color3::white());
}

bool RenderTexture::end() {
    if (!recording_) {
        log("render texture: end() without begin()");
        return false;
    }
    recording_ = false;
    // Takes the recording over from rec_, so each return below frees it and the destructor can't
    // delete it again.
    std::unique_ptr<DrawRecording> rec(rec_);
    rec_ = nullptr;
    Graphics* g = Graphics::current();
    if (!g) {
        log("render texture: no graphics, the %dx%d picture is not drawn", width_, height_);
        return false;
    }
    std::vector<uint8_t> pixels;
    // Four bytes a pixel are expected: a 100x50 picture must give 20000.
    if (!g->renderOffscreen(
            width_, height_, clear_, [&](Drawer& d) { rec->replay(d); }, &pixels) ||
        pixels.size() != size_t(width_) * size_t(height_) * 4) {
        log("render texture: drawing the %dx%d picture failed", width_, height_);
        return false;
    }
    if (texture_)
        texture_->setPixels(std::move(pixels));  // sprites showing it pick up the change
    else
        texture_ = Texture::fromPixels(width_, height_, std::move(pixels), "RenderTexture");
    return true;
}

bool RenderTexture::saveToFile(const std::string& name) const {
    if (!texture_) {
        log("render texture: nothing drawn yet, '%s' not saved", name.c_str());
        return false;
    }
    // PNG stores straight alpha, so a separate copy is converted and the texture stays
    // premultiplied.
    std::vector<uint8_t> rgba = texture_->pixels();
    image::unpremultiply(rgba);
    std::vector<uint8_t> png;
    if (!image::encodePng(width_, height_, rgba, &png)) {
        log("render texture: cannot encode '%s'", name.c_str());
        return false;
    }
    return Files::shared().write(name, png.data(), png.size());
}

}  // namespace eng
