#pragma once
// A picture in memory. Its pixel size is known as soon as the file's header is
// read; the pixels (RGBA8, premultiplied alpha) are decoded on first use, and
// uploading them to the GPU is the renderer's business.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Image.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace eng {

class Texture : public Object {
  public:
    // From a picture file found through Files (PNG or JPEG, by content).
    // Null (logged, counted as a miss) when missing or undecodable.
    static Ref<Texture> fromFile(const std::string& name);
    // From premultiplied RGBA8 pixels, rows top-down (as in files). Null (logged)
    // when the size is not positive or the buffer is not width * height * 4 bytes.
    static Ref<Texture> fromPixels(int width, int height, std::vector<uint8_t> rgba,
                                   std::string label = "");
    // A picture drawn on the GPU and kept there: it has a size but no pixels
    // in memory (pixels() is empty). Null when the size is not positive.
    static Ref<Texture> onGpu(int width, int height, std::string label);
    bool gpuOnly() const { return gpuOnly_; }

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    const std::string& file() const { return file_; }  // the name it was loaded by ("" if none)
    const std::string& path() const { return path_; }
    // What logs call it: the file name, or the label given to fromPixels.
    const std::string& label() const { return file_.empty() ? label_ : file_; }

    // Premultiplied RGBA8, rows top-down; decoded on the first call. Empty if decoding
    // failed (logged and counted as an asset miss, once).
    const std::vector<uint8_t>& pixels() const;
    bool pixelsLoaded() const { return decoded_; }
    // Decoding in two halves, for decoding on another thread: the file to
    // decode (empty when there is nothing to decode), then, back on the drawing
    // thread, image::decodeFile's result taken as pixels() would take it.
    const std::string& pendingDecode() const { return decoded_ ? kNothing : path_; }
    void adoptDecoded(bool ok, int width, int height, std::vector<uint8_t> rgba) const;
    // A decode may grow no larger than the size the header gave at load.
    image::Bounds decodeBounds() const { return {width_, height_}; }
    // Replaces the pixels, e.g. a render target read back. Refused (logged, false)
    // unless the buffer is width * height * 4 bytes.
    bool setPixels(std::vector<uint8_t> rgba);
    // Bumped whenever the pixels change, so a renderer knows to upload again.
    uint32_t version() const { return version_; }

    // Renderer-owned slot: GPU name and the context generation it belongs to.
    mutable uint32_t gpuName = 0;
    mutable uint32_t gpuGeneration = 0;
    mutable uint32_t gpuVersion = 0;

    bool smooth = true;  // linear filtering

    Texture() = default;
    ~Texture() override;

    // The GPU names of textures destroyed since the last call with this
    // generation, for the renderer that made them to delete. `owner` is only
    // compared, never dereferenced.
    struct Released {
        uint32_t name, generation;
        const Texture* owner;
    };
    static std::vector<Released> takeReleased(uint32_t generation);

  private:
    static inline const std::string kNothing;
    int width_ = 0, height_ = 0;
    std::string file_, path_, label_;
    mutable std::vector<uint8_t> pixels_;
    mutable bool decoded_ = false;
    bool gpuOnly_ = false;
    uint32_t version_ = 1;
};

}  // namespace eng
