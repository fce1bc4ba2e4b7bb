#include "engine/scene/RenderTexture.h"

#include <memory>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/scene/Graphics.h"
#include "engine/scene/Node.h"

namespace eng {

// What the nodes drew, kept until end() hands it to the graphics. Textures are
// held so that nodes removed in between still come out right.
struct RenderTexture::Recording : Drawer {
    enum class Kind { Geometry, PushClip, PopClip };
    struct Command {
        Kind kind;
        Ref<const Texture> texture;
        BlendMode blend;
        size_t firstVertex = 0, vertexCount = 0;
        size_t firstIndex = 0, indexCount = 0;
        Rect clip;
    };
    std::vector<Command> commands;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;

    void quad(const Texture* texture, const Vertex c[4], BlendMode blend) override {
        static const uint16_t q[6] = {0, 1, 2, 2, 1, 3};
        add(texture, c, 4, q, 6, blend);
    }
    void mesh(const Texture* texture, const Vertex* v, int vertexCount, const uint16_t* idx,
              int indexCount, BlendMode blend) override {
        if (!v || !idx || vertexCount <= 0 || indexCount <= 0) return;
        add(texture, v, size_t(vertexCount), idx, size_t(indexCount), blend);
    }
    void pushClip(const Rect& world) override {
        commands.push_back({Kind::PushClip, {}, {}, 0, 0, 0, 0, world});
    }
    void popClip() override { commands.push_back({Kind::PopClip, {}, {}, 0, 0, 0, 0, {}}); }

    void add(const Texture* t, const Vertex* v, size_t nv, const uint16_t* idx, size_t ni,
             BlendMode blend) {
        commands.push_back({Kind::Geometry,
                            Ref<const Texture>(t),
                            blend,
                            vertices.size(),
                            nv,
                            indices.size(),
                            ni,
                            {}});
        vertices.insert(vertices.end(), v, v + nv);
        indices.insert(indices.end(), idx, idx + ni);
    }

    void replay(Drawer& d) const {
        for (const Command& c : commands) {
            switch (c.kind) {
                case Kind::Geometry:
                    if (c.vertexCount == 4 && c.indexCount == 6 && isQuad(c))
                        d.quad(c.texture.get(), &vertices[c.firstVertex], c.blend);
                    else
                        d.mesh(c.texture.get(), &vertices[c.firstVertex], int(c.vertexCount),
                               &indices[c.firstIndex], int(c.indexCount), c.blend);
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
    bool isQuad(const Command& c) const {
        static const uint16_t q[6] = {0, 1, 2, 2, 1, 3};
        for (int i = 0; i < 6; ++i)
            if (indices[c.firstIndex + size_t(i)] != q[i]) return false;
        return true;
    }
};

Ref<RenderTexture> RenderTexture::create(int width, int height) {
    return eng::create<RenderTexture>(width, height);
}

bool RenderTexture::init(int width, int height) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        log("render texture: bad size %dx%d", width, height);
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

RenderTexture::~RenderTexture() {
    delete rec_;
}

bool RenderTexture::begin() {
    if (!Graphics::current()) {
        log("render texture: no graphics, the %dx%d picture is not drawn", width_, height_);
        return false;
    }
    if (recording_) log("render texture: begin() again before end(); starting over");
    delete rec_;
    rec_ = new Recording;
    recording_ = true;
    return true;
}

void RenderTexture::draw(Node* node) {
    if (!node) return;
    if (!recording_) {
        log("render texture: draw() outside begin()/end()");
        return;
    }
    Node* parent = node->parent();
    node->visit(*rec_, parent ? parent->toWorldTransform() : Affine::identity(), 255,
                Color3::white());
}

bool RenderTexture::end() {
    if (!recording_) {
        log("render texture: end() without begin()");
        return false;
    }
    recording_ = false;
    std::unique_ptr<Recording> rec(rec_);
    rec_ = nullptr;
    Graphics* g = Graphics::current();
    if (!g) {
        log("render texture: no graphics, the %dx%d picture is not drawn", width_, height_);
        return false;
    }
    std::vector<uint8_t> pixels;
    if (!g->renderOffscreen(
            width_, height_, clear_, [&](Drawer& d) { rec->replay(d); }, &pixels) ||
        pixels.size() != size_t(width_) * size_t(height_) * 4) {
        log("render texture: drawing the %dx%d picture failed", width_, height_);
        return false;
    }
    if (texture_)
        texture_->setPixels(std::move(pixels));  // sprites showing it pick up the change
    else
        texture_ = Texture::fromPixels(width_, height_, std::move(pixels), "RenderTexture");
    return true;
}

bool RenderTexture::saveToFile(const std::string& name) const {
    if (!texture_) {
        log("render texture: nothing drawn yet, '%s' not saved", name.c_str());
        return false;
    }
    std::vector<uint8_t> rgba = texture_->pixels();
    image::unpremultiply(rgba);
    std::vector<uint8_t> png;
    if (!image::encodePng(width_, height_, rgba, &png)) {
        log("render texture: cannot encode '%s'", name.c_str());
        return false;
    }
    return Files::shared().write(name, png.data(), png.size());
}

}  // namespace eng
