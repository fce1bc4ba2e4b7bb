#pragma once
// A picture in memory. Its pixel size is known as soon as the file's header is
// read; the pixels (RGBA8, premultiplied alpha) are decoded on first use, and
// uploading them to the GPU is the renderer's business.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace eng {

class Texture : public Object {
public:
    // From a picture file found through Files (PNG or JPEG, by content).
    // Null (logged, counted as a miss) when missing or undecodable.
    static Ref<Texture> fromFile(const std::string& name);
    // From premultiplied RGBA8 pixels, rows top-down (as in files).
    static Ref<Texture> fromPixels(int width, int height, std::vector<uint8_t> rgba,
                                   std::string label = "");

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    const std::string& file() const { return file_; }  // the name it was loaded by ("" if none)
    const std::string& path() const { return path_; }

    // Premultiplied RGBA8, rows top-down; decoded on the first call. Empty if decoding failed.
    const std::vector<uint8_t>& pixels() const;
    bool pixelsLoaded() const { return decoded_; }
    // Replaces the pixels (same size), e.g. a render target read back.
    void setPixels(std::vector<uint8_t> rgba);
    // Bumped whenever the pixels change, so a renderer knows to upload again.
    uint32_t version() const { return version_; }

    // Renderer-owned slot: GPU name and the context generation it belongs to.
    mutable uint32_t gpuName = 0;
    mutable uint32_t gpuGeneration = 0;
    mutable uint32_t gpuVersion = 0;

    bool smooth = true;  // linear filtering

    Texture() = default;

private:
    int width_ = 0, height_ = 0;
    std::string file_, path_;
    mutable std::vector<uint8_t> pixels_;
    mutable bool decoded_ = false;
    uint32_t version_ = 1;
};

// Picture codecs (libpng, libjpeg). Decoded pixels are RGBA8, rows top-down,
// premultiplied when `premultiply` is set.
namespace image {
enum class Format { Unknown, Png, Jpeg };
Format sniff(const uint8_t* data, size_t size);
bool readSize(const std::string& path, int* width, int* height);
bool decode(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* rgba,
            bool premultiply = true);
bool decodeFile(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba,
                bool premultiply = true);
// Encodes straight (non-premultiplied) RGBA8, rows top-down.
bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out);
// Converts premultiplied RGBA8 to straight alpha in place.
void unpremultiply(std::vector<uint8_t>& rgba);
}  // namespace image

}  // namespace eng
