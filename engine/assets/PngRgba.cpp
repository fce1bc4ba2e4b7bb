#include "engine/assets/PngRgba.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

#include "engine/assets/Image.h"
#include "engine/assets/PictureMemory.h"

namespace eng::image {

namespace {

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isType(const uint8_t* chunk, const char* type) {
    return std::memcmp(chunk + 4, type, 4) == 0;
}

// libpng refuses a chunk whose type is not four ASCII letters.
bool lettersOnly(const uint8_t* chunk) {
    for (int i = 4; i < 8; ++i) {
        uint8_t c = chunk[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// Chunks that change how libpng renders the pixels: those files take libpng's way.
bool colourSpaceChunk(const uint8_t* chunk) {
    for (const char* t : {"gAMA", "cHRM", "iCCP", "sBIT", "tRNS", "cICP", "mDCv", "cLLi"})
        if (isType(chunk, t)) return true;
    return false;
}

struct Inflater {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Inflater() {
        if (d) libdeflate_free_decompressor(d);
    }
};

constexpr size_t kBpp = 4;

// One pixel's four bytes as lanes, so Sub, Average and Paeth, which depend on
// the pixel to the left, work a pixel at a time instead of a byte at a time.
// The lanes fill a whole 16-byte register (the upper four idle), which
// compilers handle better than half of one.
typedef int16_t Lanes __attribute__((vector_size(16)));
typedef uint8_t Pixel __attribute__((vector_size(8)));
// Sixteen bytes, for Up, which needs nothing from the left.
typedef uint8_t Bytes __attribute__((vector_size(16)));

Lanes load(const uint8_t* p) {
    Pixel px{};
    std::memcpy(&px, p, 4);
    return __builtin_convertvector(px, Lanes);
}
void store(uint8_t* p, Lanes v) {
    Pixel px = __builtin_convertvector(v & 255, Pixel);
    std::memcpy(p, &px, 4);
}
Lanes absolute(Lanes v) {
    Lanes minus = -v;
    return v > minus ? v : minus;
}
// The neighbour nearest to left + up - upLeft, ties going to left, then up.
// What does not depend on the left neighbour is worked out first, since each
// pixel waits for the one before.
Lanes paeth(Lanes a, Lanes b, Lanes c) {
    Lanes upStep = b - c, leftStep = a - c;
    Lanes pa = absolute(upStep), pb = absolute(leftStep), pc = absolute(leftStep + upStep);
    Lanes notA = (pa > pb) | (pa > pc), toC = pb > pc;
    Lanes bOrC = (toC & c) | (~toC & b);
    return (notA & bOrC) | (~notA & a);
}

// Undoes one row's filter from `src` into `dst`, which may start before `src`
// in the same buffer (each byte is read before anything is written over it).
// `up` is the row above, already unfiltered (zeros for the first).
bool unfilter(uint8_t filter, const uint8_t* src, uint8_t* dst, const uint8_t* up, size_t n) {
    Lanes left{}, upLeft{};
    switch (filter) {
        case 0:
            std::memmove(dst, src, n);
            return true;
        case 1:
            for (size_t i = 0; i < n; i += kBpp) store(dst + i, left = (load(src + i) + left) & 255);
            return true;
        case 2: {
            size_t i = 0;
            for (; i + sizeof(Bytes) <= n; i += sizeof(Bytes)) {
                Bytes s, u;
                std::memcpy(&s, src + i, sizeof s);  // all read before any is written
                std::memcpy(&u, up + i, sizeof u);
                s += u;
                std::memcpy(dst + i, &s, sizeof s);
            }
            for (; i < n; ++i) dst[i] = uint8_t(src[i] + up[i]);
            return true;
        }
        case 3:
            for (size_t i = 0; i < n; i += kBpp)
                store(dst + i, left = (load(src + i) + ((left + load(up + i)) >> 1)) & 255);
            return true;
        case 4:
            for (size_t i = 0; i < n; i += kBpp) {
                Lanes above = load(up + i);
                store(dst + i, left = (load(src + i) + paeth(left, above, upLeft)) & 255);
                upLeft = above;
            }
            return true;
        default:
            return false;
    }
}

// Rows [from, to) of `height`, inflated in place (each its filter byte and
// 4 w bytes), unfiltered into their final place: row y moves from
// y (rowBytes + 1) + 1 to y rowBytes. A row is premultiplied once the row
// below no longer needs it, the last one with it.
bool unfilterRows(uint8_t* pixels, uint32_t w, uint32_t from, uint32_t to, uint32_t height,
                  bool premultiplied) {
    const size_t rowBytes = size_t(w) * kBpp;
    std::vector<uint8_t> zeros;
    if (from == 0 && to > 0) zeros.assign(rowBytes, 0);
    for (size_t y = from; y < to; ++y) {
        const uint8_t* raw = pixels + y * (rowBytes + 1);
        uint8_t* row = pixels + y * rowBytes;
        const uint8_t* up = y > 0 ? row - rowBytes : zeros.data();
        if (!unfilter(raw[0], raw + 1, row, up, rowBytes)) return false;
        if (premultiplied && y > 0) premultiply(row - rowBytes, w);
    }
    if (premultiplied && to == height && from < to) premultiply(pixels + (height - 1) * rowBytes, w);
    return true;
}

}  // namespace

// The header and the chunks of a PNG of our usual kind; false when declined.
bool PngLayout::read(const uint8_t* data, size_t size, int maxWidth, int maxHeight) {
    // The signature (checked by the caller), then IHDR: 8-bit RGBA, not interlaced.
    if (size < 8 + 25 || bigEndian(data + 8) != 13 || !isType(data + 8, "IHDR")) return false;
    const uint8_t* ihdr = data + 16;
    width = bigEndian(ihdr), height = bigEndian(ihdr + 4);
    if (ihdr[8] != 8 || ihdr[9] != 6 || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0) return false;
    if (width == 0 || height == 0 || width > uint32_t(std::min(maxWidth, kMaxSide)) ||
        height > uint32_t(std::min(maxHeight, kMaxSide)))
        return false;

    // Every chunk whole with its CRC right, up to IEND; the IDAT data in one run.
    // Whatever libpng would refuse on the way is declined, so that libpng says why.
    idat.clear();
    idatBytes = 0;
    bool ended = false, palette = false;
    for (size_t at = 8; !ended;) {
        if (size - at < 12) return false;
        const uint8_t* chunk = data + at;
        const uint32_t length = bigEndian(chunk);
        if (length > 0x7fffffffu || length > size - at - 12 || !lettersOnly(chunk)) return false;
        if (libdeflate_crc32(0, chunk + 4, length + 4) != bigEndian(chunk + 8 + length)) return false;
        if (isType(chunk, "PLTE")) {
            // Once, before the data, whole entries: libpng's own rules for one.
            if (palette || !idat.empty() || length == 0 || length % 3 != 0 || length > 3 * 256)
                return false;
            palette = true;
        } else if (isType(chunk, "IDAT")) {
            if (!idat.empty() && idat.back().first + idat.back().second + 12 != chunk + 8)
                return false;  // not one run
            idat.emplace_back(chunk + 8, length);
            idatBytes += length;
        } else if (isType(chunk, "IEND")) {
            ended = true;
        } else if (colourSpaceChunk(chunk) || (at > 8 && isType(chunk, "IHDR"))) {
            return false;
        } else if (!(chunk[4] & 0x20) && !isType(chunk, "IHDR")) {
            return false;  // a critical chunk we do not know
        }
        at += 12 + length;
    }
    return !idat.empty();
}

bool decodePngRgba(const uint8_t* data, size_t size, int maxWidth, int maxHeight,
                   bool premultiplied, int* width, int* height, std::vector<uint8_t>* rgba) {
    rgba->clear();
    PngLayout png;
    if (!png.read(data, size, maxWidth, maxHeight)) return false;
    const uint32_t w = png.width, h = png.height;
    std::vector<uint8_t> joined;
    const uint8_t* packed = png.idat.front().first;
    if (png.idat.size() > 1) {
        joined.reserve(png.idatBytes);
        for (auto [p, n] : png.idat) joined.insert(joined.end(), p, p + n);
        packed = joined.data();
    }

    // Inflated in place: each row is its filter byte and 4 w bytes; exactly
    // that much, every byte of the stream used, its checksum right.
    const size_t rowBytes = size_t(w) * kBpp;
    Inflater inflater;
    if (!inflater.d) return false;
    roomForPixels(*rgba, (rowBytes + 1) * h);
    size_t used = 0;
    if (libdeflate_zlib_decompress_ex(inflater.d, packed, png.idatBytes, rgba->data(),
                                      rgba->size(), &used, nullptr) != LIBDEFLATE_SUCCESS ||
        used != png.idatBytes) {
        rgba->clear();
        return false;
    }
    if (!unfilterRows(rgba->data(), w, 0, h, h, premultiplied)) {
        rgba->clear();
        return false;
    }
    rgba->resize(rowBytes * h);
    *width = int(w), *height = int(h);
    return true;
}

// ---- a piece at a time

PngRgbaSteps::PngRgbaSteps() = default;

PngRgbaSteps::~PngRgbaSteps() {
    if (streamOpen_) inflateEnd(&stream_);
}

bool PngRgbaSteps::begin(const uint8_t* data, size_t size, int maxWidth, int maxHeight,
                         bool premultiplied, std::vector<uint8_t>* rgba) {
    rgba_ = rgba;
    rgba_->clear();
    premultiplied_ = premultiplied;
    if (!png_.read(data, size, maxWidth, maxHeight)) return false;
    stream_ = {};
    if (inflateInit(&stream_) != Z_OK) return false;
    streamOpen_ = true;
    const size_t rowBytes = size_t(png_.width) * kBpp;
    // One byte more than the rows need: a stream that writes it has data left
    // over. Taken now, but cleared a piece at a time as the rows come.
    rgba_->reserve((rowBytes + 1) * png_.height + 1);
    return true;
}

bool PngRgbaSteps::decline() {
    rgba_->clear();
    declined_ = true;
    return false;
}

bool PngRgbaSteps::step(size_t bytes) {
    if (declined_) return false;
    if (finished()) return true;
    const size_t rowBytes = size_t(png_.width) * kBpp, rawRow = rowBytes + 1;
    const size_t want = rawRow * png_.height;
    // What a step inflates: at least a row, and never past the end (but for the byte after it).
    const size_t before = rgba_->size();
    rgba_->resize(std::min(want + 1, before + std::max(bytes, rawRow)));  // within its room
    uint8_t* const start = rgba_->data();
    stream_.next_out = start + before;
    stream_.avail_out = unsigned(rgba_->size() - before);
    while (stream_.avail_out > 0 && !ended_) {
        if (stream_.avail_in == 0) {
            if (chunk_ == png_.idat.size()) return decline();  // the data ends early
            stream_.next_in = const_cast<uint8_t*>(png_.idat[chunk_].first);
            stream_.avail_in = unsigned(png_.idat[chunk_].second);
            ++chunk_;
        }
        int z = inflate(&stream_, Z_NO_FLUSH);
        if (z == Z_STREAM_END) {
            ended_ = true;
        } else if (z != Z_OK && !(z == Z_BUF_ERROR && stream_.avail_in == 0)) {
            return decline();
        }
    }
    const size_t out = size_t(stream_.next_out - start);
    rgba_->resize(out);
    // Exactly the rows, every byte of the stream used (its checksum checked at its end).
    if (out > want || (ended_ && (out != want || stream_.avail_in != 0 || chunk_ != png_.idat.size())))
        return decline();
    const uint32_t whole = uint32_t(out / rawRow);
    if (!unfilterRows(start, png_.width, unfiltered_, whole, png_.height, premultiplied_))
        return decline();
    unfiltered_ = whole;
    if (ended_) {
        inflateEnd(&stream_);
        streamOpen_ = false;
        rgba_->resize(rowBytes * png_.height);
    }
    return true;
}

bool PngRgbaSteps::finished() const {
    return !declined_ && ended_ && unfiltered_ == png_.height;
}

int PngRgbaSteps::rowsReady() const {
    // A row is premultiplied once the row below it no longer needs it.
    if (finished() || !premultiplied_) return int(unfiltered_);
    return unfiltered_ > 0 ? int(unfiltered_) - 1 : 0;
}

}  // namespace eng::image
