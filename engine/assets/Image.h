#pragma once
// Picture codecs (libpng, libjpeg). Decoded pixels are RGBA8, rows top-down,
// premultiplied when `premultiply` is set. Every failure is logged and returns
// false with the outputs left empty; corrupt or truncated data never crashes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng::image {

enum class Format { Unknown, Png, Jpeg };

// Pictures wider or taller than this are refused rather than allocated.
constexpr int kMaxSide = 8192;

// The largest picture a decode may produce; anything larger is refused from
// its header, before any pixel memory is taken.
struct Bounds {
    int width = kMaxSide, height = kMaxSide;
};

// By content (the file's signature), not by name.
Format sniff(const uint8_t* data, size_t size);
// The size from the header only (PNG IHDR, JPEG SOF): no pixels are decoded.
bool readSize(const std::string& path, int* width, int* height);
bool decode(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* rgba,
            bool premultiply = true, Bounds bounds = {});
bool decodeFile(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba,
                bool premultiply = true, Bounds bounds = {});
// Encodes straight (non-premultiplied) RGBA8, rows top-down.
bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out);
// Converts between straight and premultiplied RGBA8 in place.
void premultiply(std::vector<uint8_t>& rgba);
void premultiply(uint8_t* rgba, size_t pixels);
void unpremultiply(std::vector<uint8_t>& rgba);

}  // namespace eng::image
