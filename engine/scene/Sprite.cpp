/*
 * Turns a sprite frame into one textured quad. The create functions lead to init(), where
 * setFrame() stores the frame, its texture pointer and the content size and marks the cached quad
 * stale. Drawing goes through draw() to corners(), which calls shapeQuad() only when the cache is
 * stale or the content size differs, then applies the world transform. An empty sprite has no
 * picture_, so draw() stops before anything reads its frame.
 */
#include "engine/scene/Sprite.h"

#include <utility>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"

namespace eng {

namespace {
const std::string kNone;

}  // namespace

Ref<Sprite> Sprite::create(const std::string& file) {
    Ref<Texture> tex = TextureCache::shared().get(file);
    if (!tex) return {};
    Ref<Sprite> s = createWithTexture(tex);
    // Set after the frame is in place, because setFrame() clears file_ whenever the frame has a
    // name.
    if (s) s->file_ = file;
    return s;
}

Ref<Sprite> Sprite::createWithFrame(const std::string& frameName) {
    Ref<SpriteFrame> f = SpriteFrameCache::shared().frame(frameName);
    if (!f) return {};
    return createWithFrame(f);
}

Ref<Sprite> Sprite::createWithFrame(Ref<SpriteFrame> frame) {
    return eng::create<Sprite>(std::move(frame));
}

Ref<Sprite> Sprite::createWithTexture(Ref<Texture> texture) {
    if (!texture) return {};
    return createWithFrame(SpriteFrame::fromTexture(std::move(texture)));
}

Ref<Sprite> Sprite::createWithTexture(Ref<Texture> texture, Rect rectInPixels) {
    if (!texture) return {};
    return createWithFrame(
        SpriteFrame::make(std::move(texture), rectInPixels, false, {}, rectInPixels.size, ""));
}

Ref<Sprite> Sprite::createEmpty() {
    return eng::create<Sprite>(Ref<SpriteFrame>());
}

bool Sprite::init(Ref<SpriteFrame> frame) {
    setAnchor({0.5f, 0.5f});
    if (frame) setFrame(std::move(frame));
    return true;
}

bool Sprite::initWithFrame(Ref<SpriteFrame> frame) {
    return init(std::move(frame));
}

// An empty sprite has no frame to take a reference from, so a static null one is returned, which
// outlives the call.
const Ref<Texture>& Sprite::texture() const {
    static const Ref<Texture> none;
    return frame_ ? frame_->texture() : none;
}

const std::string& Sprite::frameName() const {
    return frame_ ? frame_->name() : kNone;
}

bool Sprite::setFrame(const std::string& frameName) {
    Ref<SpriteFrame> f = SpriteFrameCache::shared().frame(frameName);
    if (!f) return false;
    setFrame(std::move(f));
    return true;
}

// Null keeps the current frame. picture_ must change together with frame_, since draw() reads the
// raw pointer and not the frame.
void Sprite::setFrame(Ref<SpriteFrame> frame) {
    if (!frame) return;
    frame_ = std::move(frame);
    picture_ = frame_->texture().get();
    quadKnown_ = false;
    if (!frame_->name().empty()) file_.clear();
    setContentSize(frame_->originalSize());
}

void Sprite::corners(const Affine& world, uint8_t opacity, Color3 color, Vertex out[4]) const {
    Size cs = contentSize();
    // Comparing sizes catches a resize, which doesn't clear quadKnown_. shapeQuad() reads frame_,
    // so a frame must be set before corners() is called.
    if (!quadKnown_ || !(quadSize_ == cs)) shapeQuad();
    Color4 c{color.r, color.g, color.b, opacity};
    // The quad is a rectangle in content space: its corners share their x and
    // y, so each product is made once (the sums are world.apply's, in its order).
    float ax0 = world.a * quadPos_[0].x, ax1 = world.a * quadPos_[1].x;
    float bx0 = world.b * quadPos_[0].x, bx1 = world.b * quadPos_[1].x;
    float cy0 = world.c * quadPos_[0].y, cy1 = world.c * quadPos_[2].y;
    float dy0 = world.d * quadPos_[0].y, dy1 = world.d * quadPos_[2].y;
    out[0] = {{ax0 + cy0 + world.tx, bx0 + dy0 + world.ty}, quadUv_[0], c};
    out[1] = {{ax1 + cy0 + world.tx, bx1 + dy0 + world.ty}, quadUv_[1], c};
    out[2] = {{ax0 + cy1 + world.tx, bx0 + dy1 + world.ty}, quadUv_[2], c};
    out[3] = {{ax1 + cy1 + world.tx, bx1 + dy1 + world.ty}, quadUv_[3], c};
}

void Sprite::shapeQuad() const {
    Vec2* uv = quadUv_;
    Rect local;
    frame_->quad(uv, &local);
    Size o = frame_->originalSize();
    // Mirrors within the original size, not just within the frame's own rectangle: with an
    // original width of 100, a rectangle at 10..40 moves to 60..90.
    if (flipX_) {
        std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
        local.origin.x = o.width - local.maxX();
    }
    if (flipY_) {
        std::swap(uv[0], uv[2]), std::swap(uv[1], uv[3]);
        local.origin.y = o.height - local.maxY();
    }
    // Scale the frame's rectangle onto the content size if someone resized the sprite.
    Size cs = contentSize();
    // With an original width of 100, a content width of 150 gives sx 1.5, so 60..90 becomes
    // 90..135. An original size of zero gives scale 1, which avoids dividing by zero.
    float sx = o.width > 0 ? cs.width / o.width : 1, sy = o.height > 0 ? cs.height / o.height : 1;
    quadPos_[0] = {local.minX() * sx, local.minY() * sy};
    quadPos_[1] = {local.maxX() * sx, local.minY() * sy};
    quadPos_[2] = {local.minX() * sx, local.maxY() * sy};
    quadPos_[3] = {local.maxX() * sx, local.maxY() * sy};
    quadSize_ = cs;
    quadKnown_ = true;
}

void Sprite::visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                   Color3 parentColor) {
    if (!drawsAlone()) return Node::visit(drawer, parentWorld, parentOpacity, parentColor);
    if (!visible()) return;
    Sprite::draw(drawer, parentWorld * toParentTransform(), ownOpacity(parentOpacity),
                 ownColor(parentColor));
}

void Sprite::draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) {
    if (!picture_ || opacity == 0) return;
    Vertex v[4];
    corners(world, opacity, color, v);
    drawer.quad(picture_, v, blend_);
}

void Sprite::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    // The file name wins. setFrame() clears it for a named frame, so a sprite switched to an atlas
    // frame reports that frame.
    if (!file_.empty())
        out.emplace_back("file", file_);
    else if (frame_ && !frame_->name().empty())
        out.emplace_back("frame", frame_->name());
}

}  // namespace eng
