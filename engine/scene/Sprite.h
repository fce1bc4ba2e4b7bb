#pragma once
// A node that shows a picture: a whole texture or an atlas frame. Its content
// size is the frame's original size; it is anchored at its centre.
#include <utility>

#include "engine/assets/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace eng {

class Sprite : public Node {
  public:
    // Null (logged, counted as a miss) when the picture or frame is missing.
    static Ref<Sprite> create(const std::string& file);
    static Ref<Sprite> createWithFrame(const std::string& frameName);
    static Ref<Sprite> createWithFrame(Ref<SpriteFrame> frame);
    static Ref<Sprite> createWithTexture(Ref<Texture> texture);
    static Ref<Sprite> createWithTexture(Ref<Texture> texture, Rect rectInPixels);
    static Ref<Sprite> createEmpty();

    Sprite() { sprite_ = true; }
    bool init(Ref<SpriteFrame> frame);  // null: an empty sprite
    bool initWithFrame(Ref<SpriteFrame> frame);

    const Ref<SpriteFrame>& frame() const { return frame_; }
    const Ref<Texture>& texture() const;
    // Shows another frame (content size follows). Returns false and keeps the
    // old frame if the named frame is missing.
    bool setFrame(const std::string& frameName);
    void setFrame(Ref<SpriteFrame> frame);
    // The picture file shown ("" for atlas frames), or the frame name.
    const std::string& file() const { return file_; }
    const std::string& frameName() const;

    bool flipX() const { return flipX_; }
    void setFlipX(bool f) {
        flipX_ = f;
        quadKnown_ = false;
    }
    bool flipY() const { return flipY_; }
    void setFlipY(bool f) {
        flipY_ = f;
        quadKnown_ = false;
    }
    BlendMode blend() const { return quadBlend_; }
    void setBlend(BlendMode b) { quadBlend_ = b; }

    // A sprite on its own (most of them) draws without going through the node's visit.
    void visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
               Color3 parentColor) final;
    void draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) final;
    // The visit of a sprite on its own, without a call: a parent's visit
    // takes it for each such child. `plainWorld`: parentWorld is the identity.
    [[gnu::always_inline]] void visitAlone(Drawer& drawer, const Affine& parentWorld,
                                           bool plainWorld, uint8_t parentOpacity,
                                           Color3 parentColor) {
        if (!visible()) return;
        // Under a parent that passes nothing on, an opaque sprite's corners carry its
        // own colour as it is: no arithmetic (which the compiler would otherwise
        // do whether needed or not).
        if (parentOpacity != 255 || !(parentColor == Color3::white()) || !opaque()) [[unlikely]] {
            drawQuad(drawer, plainWorld ? parentTransform() : parentWorld * parentTransform(),
                     ownOpacity(parentOpacity), ownColor(parentColor));
            return;
        }
        if (!quadPicture_) return;
        const Color4 c = ownTint();
        if (plainWorld)
            drawOpaqueQuad(drawer, parentTransform(), c);
        else
            drawOpaqueQuad(drawer, parentWorld * parentTransform(), c);
    }
    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

    // The quad's four corners (bl, br, tl, tr) for `world`, as the renderer gets them.
    void corners(const Affine& world, uint8_t opacity, Color3 color, Vertex out[4]) const;

  private:
    // The quad in content space and its texture coordinates (the node's
    // quad fields), kept between frames: they change only with the frame,
    // the flips and the content size. The picture is frame_'s texture,
    // which frame_ keeps alive.
    void shapeQuad() const;
    void drawQuad(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) {
        if (!quadPicture_ || opacity == 0) return;
        // Straight into the batch where the drawer makes room for it.
        if (Vertex* room = drawer.quadRoom(quadPicture_, quadBlend_))
            writeCorners(world, Drawer::premultiplied({color.r, color.g, color.b, opacity}), room);
        else
            drawQuadThroughCall(drawer, world, opacity, color);
    }
    // drawQuad for a picture that is there, opaque, its colour already premultiplied.
    [[gnu::always_inline]] void drawOpaqueQuad(Drawer& drawer, const Affine& world, Color4 c) {
        if (Vertex* room = drawer.quadRoom(quadPicture_, quadBlend_))
            writeCorners(world, c, room);
        else
            drawQuadThroughCall(drawer, world, c.a, {c.r, c.g, c.b});
    }
    void drawQuadThroughCall(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color);
    void writeCorners(const Affine& world, Color4 c, Vertex out[4]) const {
        if (!quadKnown_) shapeQuad();
        // The quad is a rectangle in content space: its corners share their x and
        // y, so each product is made once (the sums are world.apply's, in its order).
        // Four corners at once, lane by lane the same products and sums.
        using F4 = float __attribute__((vector_size(16)));
        const float* q = quadRect_;
        const F4 qx{q[0], q[2], q[0], q[2]}, qy{q[1], q[1], q[3], q[3]};
        const F4 xs = (world.a * qx + world.c * qy) + world.tx;
        const F4 ys = (world.b * qx + world.d * qy) + world.ty;
        const float u0 = quadUv_[0], v0 = quadUv_[1], u3 = quadUv_[2], v3 = quadUv_[3];
        Vec2 uv1{u3, v0}, uv2{u0, v3};
        if (quadTurned_) std::swap(uv1, uv2);
        out[0] = {{xs[0], ys[0]}, {u0, v0}, c};
        out[1] = {{xs[1], ys[1]}, uv1, c};
        out[2] = {{xs[2], ys[2]}, uv2, c};
        out[3] = {{xs[3], ys[3]}, {u3, v3}, c};
    }

    bool flipX_ = false, flipY_ = false;
    Ref<SpriteFrame> frame_;
    std::string file_;
};

}  // namespace eng
