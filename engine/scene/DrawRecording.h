#pragma once
// A drawer that keeps what it is asked to draw, to draw it again later into
// another drawer, or to tell whether a second drawing asked for exactly the
// same. The textures are held, so nodes removed in between still come out
// right, and their versions are kept, so new pixels make a different drawing.
// Cleared, it keeps its memory for the next drawing.
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/scene/Drawer.h"

namespace eng {

class DrawRecording : public Drawer {
  public:
    void quad(const Texture* texture, const Vertex corners[4], BlendMode blend) override;
    void mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
              const uint16_t* indices, int indexCount, BlendMode blend) override;
    void pushClip(const Rect& world) override;
    void popClip() override;

    // Draws everything kept into `drawer`, in order.
    void replay(Drawer& drawer) const;
    void clear();
    bool empty() const { return commands_.empty(); }

    // True when both ask for the same: the same calls with the same corners,
    // the same textures at the same versions. A texture that lives only on the
    // GPU may change without a new version, so a drawing with one is never
    // the same as another.
    bool sameAs(const DrawRecording& other) const;

  private:
    // Quads in a row with one texture and blend are one command (a run), so a
    // drawing of many sprites holds each texture once, not once a sprite.
    enum class Kind : uint8_t { Quads, Mesh, PushClip, PopClip };
    struct Command {
        Kind kind;
        Ref<const Texture> texture;
        uint32_t version = 0;
        BlendMode blend;
        size_t firstVertex = 0, vertexCount = 0;
        size_t firstIndex = 0, indexCount = 0;  // meshes only
        Rect clip;
    };
    Command& geometry(Kind kind, const Texture* t, BlendMode blend);

    std::vector<Command> commands_;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    bool gpuOnlyTexture_ = false;
};

}  // namespace eng
