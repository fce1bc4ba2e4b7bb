#pragma once
// A node that shows a picture: a whole texture or an atlas frame. Its content
// size is the frame's original size; it is anchored at its centre.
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
    BlendMode blend() const { return blend_; }
    void setBlend(BlendMode b) { blend_ = b; }

    // A sprite on its own (most of them) draws without going through the node's visit.
    void visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
               Color3 parentColor) override;
    void draw(Drawer& drawer, const Affine& world, uint8_t opacity, Color3 color) final;
    void describe(std::vector<std::pair<std::string, std::string>>& out) const override;

    // The quad's four corners (bl, br, tl, tr) for `world`, as the renderer gets them.
    void corners(const Affine& world, uint8_t opacity, Color3 color, Vertex out[4]) const;

  private:
    // The quad in content space and its texture coordinates, kept between
    // frames: they change only with the frame, the flips and the content size.
    void shapeQuad() const;

    // What drawing reads comes first, next to the node's own fields.
    const Texture* picture_ = nullptr;  // frame_'s texture, which frame_ keeps alive
    BlendMode blend_;
    mutable bool quadKnown_ = false;
    mutable Size quadSize_;
    mutable Vec2 quadPos_[4], quadUv_[4];
    bool flipX_ = false, flipY_ = false;
    Ref<SpriteFrame> frame_;
    std::string file_;
};

}  // namespace eng
