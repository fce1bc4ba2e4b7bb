/*
 * Keeps drawing calls as a list of commands, with all their vertices and indices in two shared
 * arrays. Each geometry command holds where its part starts and how long it is, so geometry() has
 * to run before the new data is appended. replay walks the list and cuts the arrays up again by
 * those numbers, while sameAs compares two recordings without drawing.
 */
#include "engine/scene/DrawRecording.h"

#include <cstring>

namespace eng {

namespace {
// Vertices are compared as bytes: there must be no padding between fields.
static_assert(sizeof(Vertex) == 2 * sizeof(Vec2) + sizeof(Color4));

// The empty case is settled before memcmp, because an empty vector's data() may be null.
template <typename T>
bool sameItems(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
}  // namespace

void DrawRecording::quad(const Texture* texture, const Vertex corners[4], BlendMode blend) {
    Command* last = commands_.empty() ? nullptr : &commands_.back();
    // Three quads alike become one command with vertexCount 12, which replay splits at 0, 4 and 8.
    // A clip in between ends the run, and so does a new texture version.
    if (last && last->kind == Kind::Quads && last->texture.get() == texture &&
        last->version == (texture ? texture->version() : 0) && last->blend == blend)
        last->vertexCount += 4;
    else
        geometry(Kind::Quads, texture, blend).vertexCount = 4;
    vertices_.insert(vertices_.end(), corners, corners + 4);
}

void DrawRecording::mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
                         const uint16_t* indices, int indexCount, BlendMode blend) {
    // An empty mesh leaves no command, so replay can take the address of its first vertex and
    // index. Indices stay relative to the mesh's own first vertex.
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0) return;
    Command& c = geometry(Kind::Mesh, texture, blend);
    c.vertexCount = size_t(vertexCount);
    c.indexCount = size_t(indexCount);
    vertices_.insert(vertices_.end(), vertices, vertices + vertexCount);
    indices_.insert(indices_.end(), indices, indices + indexCount);
}

void DrawRecording::pushClip(const Rect& world) {
    commands_.push_back({Kind::PushClip, {}, 0, {}, 0, 0, 0, 0, world});
}

void DrawRecording::popClip() {
    commands_.push_back({Kind::PopClip, {}, 0, {}, 0, 0, 0, 0, {}});
}

// The returned reference holds only until the next command is added, as the vector may move.
DrawRecording::Command& DrawRecording::geometry(Kind kind, const Texture* t, BlendMode blend) {
    if (t && t->gpuOnly()) gpuOnlyTexture_ = true;
    return commands_.emplace_back(Command{kind, Ref<const Texture>(t), t ? t->version() : 0, blend,
                                          vertices_.size(), 0, indices_.size(), 0, {}});
}

void DrawRecording::replay(Drawer& d) const {
    for (const Command& c : commands_) {
        switch (c.kind) {
            case Kind::Quads:
                for (size_t v = 0; v < c.vertexCount; v += 4)
                    d.quad(c.texture.get(), &vertices_[c.firstVertex + v], c.blend);
                break;
            case Kind::Mesh:
                d.mesh(c.texture.get(), &vertices_[c.firstVertex], int(c.vertexCount),
                       &indices_[c.firstIndex], int(c.indexCount), c.blend);
                break;
            case Kind::PushClip:
                d.pushClip(c.clip);
                break;
            case Kind::PopClip:
                d.popClip();
                break;
        }
    }
}

void DrawRecording::clear() {
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    // Left set, this would make sameAs answer false for every later drawing.
    gpuOnlyTexture_ = false;
}

bool DrawRecording::sameAs(const DrawRecording& o) const {
    if (gpuOnlyTexture_ || o.gpuOnlyTexture_) return false;
    if (commands_.size() != o.commands_.size() || !sameItems(vertices_, o.vertices_) ||
        !sameItems(indices_, o.indices_))
        return false;
    // The first offsets need no comparing: they are sums of the earlier commands' counts, which
    // have matched by then.
    for (size_t i = 0; i < commands_.size(); ++i) {
        const Command &a = commands_[i], &b = o.commands_[i];
        if (a.kind != b.kind || a.texture != b.texture || a.version != b.version ||
            !(a.blend == b.blend) || a.vertexCount != b.vertexCount ||
            a.indexCount != b.indexCount || !(a.clip == b.clip))
            return false;
    }
    return true;
}

}  // namespace eng
