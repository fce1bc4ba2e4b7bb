#pragma once
// A rectangle of a texture shown by a sprite: an atlas frame or a whole picture.
#include <string>

#include "engine/assets/Texture.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace eng {

class SpriteFrame : public Object {
  public:
    // The whole texture (null for a null texture).
    static Ref<SpriteFrame> fromTexture(Ref<Texture> texture);
    static Ref<SpriteFrame> make(Ref<Texture> texture, Rect rectInPixels, bool rotated, Vec2 offset,
                                 Size originalSize, std::string name);

    const Ref<Texture>& texture() const { return texture_; }
    // Where the (trimmed) picture lies in the texture, in pixels, top-left origin.
    // When rotated, the picture is stored turned 90° clockwise and the rect's size
    // is the unrotated size (width and height as shown).
    const Rect& rect() const { return rect_; }
    bool rotated() const { return rotated_; }
    // Centre offset of the trimmed picture within the original, y up.
    Vec2 offset() const { return offset_; }
    // Size before trimming: a sprite showing the frame has this content size.
    Size originalSize() const { return originalSize_; }
    const std::string& name() const { return name_; }

    // How to draw the frame as one quad. `uv` gets the texture coordinates of the
    // picture's corners bl, br, tl, tr (0..1, v = 0 at the top row; rotation is
    // undone here), `local` the quad's rectangle within originalSize (y up), so a
    // trimmed picture sits where it was cut from. Either may be null.
    void quad(Vec2 uv[4], Rect* local) const;

    SpriteFrame() = default;

  private:
    Ref<Texture> texture_;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

}  // namespace eng
