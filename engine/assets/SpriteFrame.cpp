/*
 * Describes a region of a texture and works out how to draw it as one quad. Both factories end in
 * the longer one, which fills a new object; quad then only reads those fields, so it can be called
 * repeatedly.
 */
#include "engine/assets/SpriteFrame.h"

#include <utility>

namespace eng {

Ref<SpriteFrame> SpriteFrame::fromTexture(Ref<Texture> texture) {
    if (!texture) return {};
    // Read before the next line moves `texture` away.
    Size s = texture->size();
    return make(std::move(texture), Rect({0, 0}, s), false, {}, s, "");
}

Ref<SpriteFrame> SpriteFrame::make(Ref<Texture> texture, Rect rectInPixels, bool rotated,
                                   Vec2 offset, Size originalSize, std::string name) {
    Ref<SpriteFrame> f = eng::make<SpriteFrame>();
    f->texture_ = std::move(texture);
    f->rect_ = rectInPixels;
    f->rotated_ = rotated;
    f->offset_ = offset;
    f->originalSize_ = originalSize;
    f->name_ = std::move(name);
    return f;
}

void SpriteFrame::quad(Vec2 uv[4], Rect* local) const {
    const float w = rect_.size.width, h = rect_.size.height;
    if (uv) {
        float W = texture_ ? float(texture_->width()) : 0;
        float H = texture_ ? float(texture_->height()) : 0;
        // Without a usable texture size the divisor is 1, which avoids dividing by zero and leaves
        // the coordinates in pixels.
        if (W <= 0 || H <= 0) W = H = 1;
        const float u0 = rect_.minX() / W, v0 = rect_.minY() / H;
        if (!rotated_) {
            const float u1 = (rect_.minX() + w) / W, v1 = (rect_.minY() + h) / H;
            uv[0] = {u0, v1}, uv[1] = {u1, v1}, uv[2] = {u0, v0}, uv[3] = {u1, v0};
        } else {
            // Turned 90° clockwise in the sheet, the region is h wide and w tall: the
            // picture's left edge runs along the region's top, its bottom edge down
            // the region's left.
            const float u1 = (rect_.minX() + h) / W, v1 = (rect_.minY() + w) / H;
            // A 10 by 20 picture at (0,0) of a 100 by 100 sheet gives bl (0,0), br (0,0.1), tl
            // (0.2,0), tr (0.2,0.1).
            uv[0] = {u0, v0}, uv[1] = {u0, v1}, uv[2] = {u1, v0}, uv[3] = {u1, v1};
        }
    }
    if (local) {
        const Size& o = originalSize_;
        *local = {(o.width - w) / 2 + offset_.x, (o.height - h) / 2 + offset_.y, w, h};
    }
}

}  // namespace eng
