#pragma once
// The quick way through the kind of PNG nearly every picture of ours is: 8-bit
// RGBA, not interlaced, no colour-space chunk that would change its pixels.
// The compressed data is inflated at once by libdeflate (many times faster than
// zlib on our highly compressible atlases) straight into the pixel buffer, and
// the rows are unfiltered, moved to their place and premultiplied in one pass.
//
// It never reports an error itself: any other kind of PNG, or one with anything
// amiss (a bad CRC or checksum, data short or left over, no IEND), is declined
// and the caller gives it to libpng, which decides and says why.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng::image {

// True with *width, *height and *rgba set (rows top-down, premultiplied when
// asked); false with *rgba empty when declined. Pictures wider than maxWidth
// or taller than maxHeight are declined from their header.
bool decodePngRgba(const uint8_t* data, size_t size, int maxWidth, int maxHeight,
                   bool premultiplied, int* width, int* height, std::vector<uint8_t>* rgba);

// Such a PNG's size and where its compressed data lies.
struct PngLayout {
    uint32_t width = 0, height = 0;
    std::vector<std::pair<const uint8_t*, size_t>> idat;
    size_t idatBytes = 0;
    // False when the quick way declines the file (as decodePngRgba would).
    bool read(const uint8_t* data, size_t size, int maxWidth, int maxHeight);
};

// The same way a piece at a time, for a thread that may not stop for a whole
// picture: zlib inflates a few rows a step (libdeflate knows no pieces), and
// each row that is whole is unfiltered at once. The file's bytes must outlive
// it. What it declines, at any step, is libpng's to decide.
class PngRgbaSteps {
  public:
    PngRgbaSteps();
    ~PngRgbaSteps();
    PngRgbaSteps(const PngRgbaSteps&) = delete;
    PngRgbaSteps& operator=(const PngRgbaSteps&) = delete;

    // Reads the header and checks the chunks; false when declined. `rgba`
    // takes the pixels as they come (rows top-down).
    bool begin(const uint8_t* data, size_t size, int maxWidth, int maxHeight, bool premultiplied,
               std::vector<uint8_t>* rgba);
    // Inflates about `bytes` more (a row at least) and unfilters the rows that
    // are whole; false when declined (`rgba` then empty).
    bool step(size_t bytes);
    bool finished() const;
    int width() const { return int(png_.width); }
    int height() const { return int(png_.height); }
    // The rows from the top that are final in `rgba`.
    int rowsReady() const;

  private:
    bool decline();
    PngLayout png_;
    std::vector<uint8_t>* rgba_ = nullptr;
    bool premultiplied_ = true;
    z_stream stream_{};
    bool streamOpen_ = false, ended_ = false, declined_ = false;
    size_t chunk_ = 0;        // the next IDAT chunk to feed
    uint32_t unfiltered_ = 0;  // rows in their final place
};

}  // namespace eng::image
