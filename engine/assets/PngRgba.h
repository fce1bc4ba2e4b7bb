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
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::image {

// True with *width, *height and *rgba set (rows top-down, premultiplied when
// asked); false with *rgba empty when declined. Pictures wider than maxWidth
// or taller than maxHeight are declined from their header.
bool decodePngRgba(const uint8_t* data, size_t size, int maxWidth, int maxHeight,
                   bool premultiplied, int* width, int* height, std::vector<uint8_t>* rgba);

}  // namespace eng::image
