#pragma once
// What a node draws through. The renderer implements it (GL ES 2.0, batching);
// behaviour tests never draw, so the scene graph stays free of GL.
#include <cstdint>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace eng {

class Texture;
class CurledPage;

// Blend factors of the source and destination, as the GL constants' meanings.
enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstAlpha,
    OneMinusDstAlpha,
    SrcColor,
    OneMinusSrcColor,
    DstColor,
    OneMinusDstColor,
};

struct BlendMode {
    BlendFactor src = BlendFactor::One;  // pictures are premultiplied
    BlendFactor dst = BlendFactor::OneMinusSrcAlpha;
    constexpr bool operator==(const BlendMode&) const = default;
    static constexpr BlendMode premultiplied() { return {}; }
    static constexpr BlendMode additive() { return {BlendFactor::SrcAlpha, BlendFactor::One}; }
};

// One corner of a quad or one mesh vertex, in world (design) coordinates.
struct Vertex {
    Vec2 pos;
    Vec2 uv;       // 0..1, v = 0 at the top row of the picture
    Color4 color;  // tint and opacity; the renderer premultiplies it
};

class Drawer {
  public:
    virtual ~Drawer() = default;
    // Corners in order: bottom-left, bottom-right, top-left, top-right.
    virtual void quad(const Texture* texture, const Vertex corners[4], BlendMode blend) = 0;

    // Where a quad's four corners go, in quad()'s order, for the caller to
    // write as the GPU takes them (colours premultiplied, see premultiplied());
    // null when this drawer takes quads only through quad(). Runs of quads
    // of one texture and blend mode are handed room one after another
    // without a call.
    Vertex* quadRoom(const Texture* texture, BlendMode blend) {
        if (texture == roomTexture_ && roomEnd_ - roomAt_ >= 4 && blend == roomBlend_ &&
            texture->version() == roomVersion_) {
            Vertex* v = roomAt_;
            roomAt_ += 4;
            // The room was last written a frame ago and is likely out of the cache
            // by now: asked for ahead, the corners do not wait for it line by line.
            __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(v) +
                                                             kRoomAhead * sizeof(Vertex)),
                               1);
            return v;
        }
        return openQuadRoom(texture, blend);
    }
    // A tint and opacity as a corner written into quadRoom carries it.
    static Color4 premultiplied(Color4 c) {
        if (c.a == 255) return c;
        auto mul = [a = unsigned(c.a)](uint8_t v) { return uint8_t((v * a + 127) / 255); };
        return {mul(c.r), mul(c.g), mul(c.b), c.a};
    }

    // Indexed triangles (three indices a triangle).
    virtual void mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
                      const uint16_t* indices, int indexCount, BlendMode blend) = 0;
    // A grid of columns × rows cells whose (columns + 1) × (rows + 1) corners
    // come row by row from the bottom-left; each cell is two triangles,
    // bottom-left, bottom-right, top-left and top-left, bottom-right,
    // top-right. By default drawn as that mesh; a drawer may keep the
    // triangles, which never change, for the next grid of the size.
    virtual void grid(const Texture* texture, const Vertex* vertices, int columns, int rows,
                      BlendMode blend);
    // The triangles of such a grid, as grid() draws them.
    static void gridTriangles(int columns, int rows, std::vector<uint16_t>& out);
    // A page bent around a cylinder (see CurledPage), its picture `texture`,
    // its page space taken through `world`. By default it is bent on the CPU
    // and drawn as a mesh.
    virtual void curledPage(const Texture* texture, CurledPage& page, const Affine& world,
                            BlendMode blend);
    // Clip rectangle in world coordinates; nested clips intersect.
    virtual void pushClip(const Rect& world) = 0;
    virtual void popClip() = 0;

  protected:
    static constexpr size_t kRoomAhead = 32;  // corners: eight quads
    // Room for the quad (and, as the drawer likes, more of its kind after
    // it, set in the fields below), or null.
    virtual Vertex* openQuadRoom(const Texture* texture, BlendMode blend) {
        (void)texture, (void)blend;
        return nullptr;
    }
    // The room handed out without a call: [roomAt_, roomEnd_), for quads of
    // roomTexture_ at roomVersion_ with roomBlend_.
    Vertex* roomAt_ = nullptr;
    Vertex* roomEnd_ = nullptr;
    const Texture* roomTexture_ = nullptr;
    uint32_t roomVersion_ = 0;
    BlendMode roomBlend_;
};

}  // namespace eng
