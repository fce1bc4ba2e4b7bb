#pragma once
// What the scene graph may ask of the GPU side without knowing GL: drawing into
// an offscreen picture and reading back the frame. The renderer module
// implements it and registers itself; without one (behaviour tests), callers
// get false and carry on.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/base/Color.h"
#include "engine/scene/Drawer.h"

namespace eng {

class Node;

class Graphics {
  public:
    virtual ~Graphics() = default;

    // Draws `content` into an offscreen picture of width × height pixels, cleared
    // to `clear` first. World coordinates (0, 0)..(width, height) cover the picture.
    // `out` gets premultiplied RGBA8, rows top-down. False when it cannot.
    virtual bool renderOffscreen(int width, int height, Color4F clear,
                                 const std::function<void(Drawer&)>& content,
                                 std::vector<uint8_t>* out) = 0;

    // Draws `content` as renderOffscreen does, into `picture`, which is made
    // (or replaced when its size differs) as needed. A GPU keeps the picture
    // to itself: nothing is read back. This default reads it back through
    // renderOffscreen, for implementations without a GPU of their own.
    virtual bool renderToTexture(int width, int height, Color4F clear,
                                 const std::function<void(Drawer&)>& content,
                                 Ref<Texture>& picture) {
        std::vector<uint8_t> pixels;
        if (!renderOffscreen(width, height, clear, content, &pixels)) return false;
        if (pixels.size() != size_t(width) * size_t(height) * 4) return false;
        if (picture && !picture->gpuOnly() && picture->width() == width &&
            picture->height() == height)
            return picture->setPixels(std::move(pixels));
        picture = Texture::fromPixels(width, height, std::move(pixels), "snapshot");
        return picture != nullptr;
    }

    // True while `picture`, made by renderToTexture, still shows what was last
    // drawn into it, so it may be shown again without drawing it anew. A
    // picture in memory always does; one on the GPU is gone with its context.
    virtual bool holds(const Texture& picture) { return !picture.gpuOnly(); }

    // Draws the running scene as the frame and reads it back (RGBA8, rows top-down,
    // opaque). False when it cannot.
    virtual bool captureFrame(int* width, int* height, std::vector<uint8_t>* out) = 0;

    // The running scene is about to be replaced: the last moment it can be
    // drawn as it was shown (the next screen's first frames may show it).
    virtual void sceneLeaving(Node& scene) { (void)scene; }

    // The registered implementation, or null.
    static Graphics* current() { return slot(); }
    static void setCurrent(Graphics* g) { slot() = g; }

  private:
    static Graphics*& slot() {
        static Graphics* g = nullptr;
        return g;
    }
};

}  // namespace eng
