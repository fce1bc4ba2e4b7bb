#include "engine/scene/DrawRecording.h"

#include <cstring>

namespace eng {

namespace {
const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
// Vertices are compared as bytes: there must be no padding between fields.
static_assert(sizeof(Vertex) == 2 * sizeof(Vec2) + sizeof(Color4));

template <typename T>
bool sameItems(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}
}  // namespace

void DrawRecording::quad(const Texture* texture, const Vertex corners[4], BlendMode blend) {
    add(texture, corners, 4, kQuad, 6, blend);
}

void DrawRecording::mesh(const Texture* texture, const Vertex* vertices, int vertexCount,
                         const uint16_t* indices, int indexCount, BlendMode blend) {
    if (!vertices || !indices || vertexCount <= 0 || indexCount <= 0) return;
    add(texture, vertices, size_t(vertexCount), indices, size_t(indexCount), blend);
}

void DrawRecording::pushClip(const Rect& world) {
    commands_.push_back({Kind::PushClip, {}, 0, {}, 0, 0, 0, 0, world});
}

void DrawRecording::popClip() {
    commands_.push_back({Kind::PopClip, {}, 0, {}, 0, 0, 0, 0, {}});
}

void DrawRecording::add(const Texture* t, const Vertex* v, size_t nv, const uint16_t* idx,
                        size_t ni, BlendMode blend) {
    if (t && t->gpuOnly()) gpuOnlyTexture_ = true;
    commands_.push_back({Kind::Geometry, Ref<const Texture>(t), t ? t->version() : 0, blend,
                         vertices_.size(), nv, indices_.size(), ni, {}});
    vertices_.insert(vertices_.end(), v, v + nv);
    indices_.insert(indices_.end(), idx, idx + ni);
}

void DrawRecording::replay(Drawer& d) const {
    for (const Command& c : commands_) {
        switch (c.kind) {
            case Kind::Geometry:
                if (c.vertexCount == 4 && c.indexCount == 6 && isQuad(c))
                    d.quad(c.texture.get(), &vertices_[c.firstVertex], c.blend);
                else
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

bool DrawRecording::isQuad(const Command& c) const {
    return std::memcmp(&indices_[c.firstIndex], kQuad, sizeof kQuad) == 0;
}

void DrawRecording::clear() {
    commands_.clear();
    vertices_.clear();
    indices_.clear();
    gpuOnlyTexture_ = false;
}

bool DrawRecording::sameAs(const DrawRecording& o) const {
    if (gpuOnlyTexture_ || o.gpuOnlyTexture_) return false;
    if (commands_.size() != o.commands_.size() || !sameItems(vertices_, o.vertices_) ||
        !sameItems(indices_, o.indices_))
        return false;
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
