#pragma once
// What the scene graph may ask of the GPU side without knowing GL: drawing into
// an offscreen picture and reading back the frame. The renderer module
// implements it and registers itself; without one (behaviour tests), callers
// get false and carry on.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/Color.h"
#include "engine/scene/Drawer.h"

namespace eng {

class Graphics {
  public:
    virtual ~Graphics() = default;

    // Draws `content` into an offscreen picture of width × height pixels, cleared
    // to `clear` first. World coordinates (0, 0)..(width, height) cover the picture.
    // `out` gets premultiplied RGBA8, rows top-down. False when it cannot.
    virtual bool renderOffscreen(int width, int height, Color4F clear,
                                 const std::function<void(Drawer&)>& content,
                                 std::vector<uint8_t>* out) = 0;

    // Draws the running scene as the frame and reads it back (RGBA8, rows top-down,
    // opaque). False when it cannot.
    virtual bool captureFrame(int* width, int* height, std::vector<uint8_t>* out) = 0;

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
