/*
 * Makes sprites from a picture file, a named atlas frame or a texture, and turns the frame they
 * show into a quad for the drawer. Both init and the lookup by name hand their frame to setFrame,
 * which stores it and marks the cached quad stale. The next request for corners rebuilds the quad
 * through shapeQuad, and later draws reuse it, applying only the world transform and colour.
 */
#include "engine/scene/Sprite.h"

#include <utility>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"

namespace eng {

namespace {
// frameName() returns a reference, so the empty answer has to outlive the call.
const std::string kNone;

}  // namespace

Ref<Sprite> Sprite::create(const std::string& file) {
    Ref<Texture> tex = TextureCache::shared().get(file);
    if (!tex) return {};
    Ref<Sprite> s = createWithTexture(tex);
    // Set only once the sprite is built, because setFrame clears file_ whenever the frame has a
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

// A null frame is ignored and the sprite keeps what it showed. Otherwise the content size is reset
// to the new frame's, so an earlier resize is lost.
void Sprite::setFrame(Ref<SpriteFrame> frame) {
    if (!frame) return;
    frame_ = std::move(frame);
    quadPicture_ = frame_->texture().get();
    quadKnown_ = false;
    if (!frame_->name().empty()) file_.clear();
    setContentSize(frame_->originalSize());
}

void Sprite::corners(const Affine& world, uint8_t opacity, Color3 color, Vertex out[4]) const {
    writeCorners(world, {color.r, color.g, color.b, opacity}, out);
}

// Needs frame_ to be set; drawQuad ensures this by returning early when quadPicture_ is null.
void Sprite::shapeQuad() const {
    Vec2 uv[4];
    Rect local;
    frame_->quad(uv, &local);
    Size o = frame_->originalSize();
    if (flipX_) {
        std::swap(uv[0], uv[1]), std::swap(uv[2], uv[3]);
        // Mirrors within the original size, not the trimmed rectangle: in a width of 100, x 10..40
        // becomes 60..90.
        local.origin.x = o.width - local.maxX();
    }
    if (flipY_) {
        std::swap(uv[0], uv[2]), std::swap(uv[1], uv[3]);
        local.origin.y = o.height - local.maxY();
    }
    // Scale the frame's rectangle onto the content size if someone resized the sprite.
    Size cs = contentSize();
    // An original side of 0 scales by 1, which avoids dividing by zero. With width 100 and content
    // width 200, x 60..90 becomes 120..180.
    float sx = o.width > 0 ? cs.width / o.width : 1, sy = o.height > 0 ? cs.height / o.height : 1;
    quadRect_[0] = local.minX() * sx, quadRect_[1] = local.minY() * sy;
    quadRect_[2] = local.maxX() * sx, quadRect_[3] = local.maxY() * sy;
    // However the frame is turned or flipped, the bottom-left and top-right
    // corners take opposite corners of its rectangle, and the other two the
    // rest, one way round or the other.
    quadUv_[0] = uv[0].x, quadUv_[1] = uv[0].y, quadUv_[2] = uv[3].x, quadUv_[3] = uv[3].y;
    // With uv[0] = (0, 1) and uv[3] = (1, 0), the middle pair (1, 1), (0, 0) gives false;
    // exchanged, it gives true and writeCorners swaps them.
    quadTurned_ = !(uv[1].x == uv[3].x && uv[1].y == uv[0].y && uv[2].x == uv[0].x &&
                    uv[2].y == uv[3].y);
    quadKnown_ = true;
}

void Sprite::visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                   Color3 parentColor) {
    if (!drawsAlone()) return Node::visit(drawer, parentWorld, parentOpacity, parentColor);
    visitAlone(drawer, parentWorld, false, parentOpacity, parentColor);
}

void Sprite::draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) {
    drawQuad(drawer, world, opacity, color);
}

void Sprite::drawQuadThroughCall(Drawer& drawer, const Affine& world, uint8_t opacity,
                                 Color3 color) {
    // The colour goes to drawer.quad as given, whereas drawQuad premultiplies it before writing
    // into the batch itself.
    Vertex v[4];
    corners(world, opacity, color, v);
    drawer.quad(quadPicture_, v, quadBlend_);
}

// Adds at most one entry, the file taking precedence; an empty sprite adds none.
void Sprite::describe(std::vector<std::pair<std::string, std::string>>& out) const {
    if (!file_.empty())
        out.emplace_back("file", file_);
    else if (frame_ && !frame_->name().empty())
        out.emplace_back("frame", frame_->name());
}

}  // namespace eng
