/*
 * Finds the size of PNG and JPEG pictures, decodes them to packed 8-bit RGBA, encodes RGBA as PNG
 * and converts between straight and premultiplied alpha. The format is chosen by sniff() from the
 * first bytes, not from the file name. decode, decodeFile and decodeBytes all meet in decodeAs,
 * which hands a JPEG to libjpeg and a PNG first to decodePngRgba, then to libpng if that declines.
 * Sizes are checked before room for the pixels is made in the libpng and libjpeg paths. No state
 * is kept between calls.
 */
#include "engine/assets/Image.h"

// jpeglib.h needs FILE and size_t declared first.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "engine/assets/ImageParts.h"
#include "engine/assets/PictureMemory.h"
#include "engine/assets/PngRgba.h"
#include "engine/base/Log.h"

namespace eng::image {

namespace detail {

// Takes the sizes as unsigned long so that a huge value from a header is compared before it is
// narrowed; callers cast to int only after this has said yes. Both limits are inclusive, and the
// caller's bounds can only tighten kMaxSide, not widen it.
bool sizeAllowed(const char* what, unsigned long w, unsigned long h, Bounds b) {
    if (w == 0 || h == 0 || w > unsigned(kMaxSide) || h > unsigned(kMaxSide)) {
        logWarning("image: %s: size %lux%lu refused (1..%d per side)", what, w, h, kMaxSide);
        return false;
    }
    // A negative bound counts as 0 and so refuses every picture; cast to unsigned as it is, it
    // would allow nearly any size.
    if (w > unsigned(std::max(b.width, 0)) || h > unsigned(std::max(b.height, 0))) {
        logWarning("image: %s: size %lux%lu refused (at most %dx%d here)", what, w, h, b.width,
                   b.height);
        return false;
    }
    return true;
}

}  // namespace detail

using namespace detail;

namespace {

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// ---- PNG: libpng's simplified API reports errors through png_image::message.

bool pngSize(const std::string& path, int* width, int* height) {
    // Reads the header only, no pixels. Each later step hangs on ok, so the outputs stay untouched
    // on failure, while the free at the end runs either way.
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_file(&img, path.c_str()) != 0;
    if (!ok) logWarning("image: %s: %s", path.c_str(), img.message);
    ok = ok && sizeAllowed(path.c_str(), img.width, img.height);
    if (ok) *width = int(img.width), *height = int(img.height);
    png_image_free(&img);
    return ok;
}

bool pngDecode(const uint8_t* data, size_t size, const char* what, int* width, int* height,
               std::vector<uint8_t>* rgba, bool premultiplied, Bounds bounds) {
    // A refusal here is not final and is not logged at this point: libpng gets the same bytes from
    // the start, and its path logs why if it fails too.
    if (decodePngRgba(data, size, bounds.width, bounds.height, premultiplied, width, height, rgba))
        return true;
    return pngDecodeByLibpng(data, size, what, width, height, rgba, premultiplied, bounds);
}

}  // namespace

bool detail::pngDecodeByLibpng(const uint8_t* data, size_t size, const char* what, int* width,
                               int* height, std::vector<uint8_t>* rgba, bool premultiplied,
                               Bounds bounds) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&img, data, size)) {
        logWarning("image: %s: %s", what, img.message);
        png_image_free(&img);
        return false;
    }
    if (!sizeAllowed(what, img.width, img.height, bounds)) {
        png_image_free(&img);
        return false;
    }
    // Makes libpng convert whatever the file holds, palette, grey or 16-bit, to four bytes a
    // pixel. It must be set before PNG_IMAGE_SIZE, which counts by the format: 100x50 gives 20000
    // bytes. The row stride of 0 below means rows without gaps.
    img.format = PNG_FORMAT_RGBA;
    roomForPixels(*rgba, PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, rgba->data(), 0, nullptr)) {
        logWarning("image: %s: %s", what, img.message);
        png_image_free(&img);
        rgba->clear();
        return false;
    }
    *width = int(img.width), *height = int(img.height);
    png_image_free(&img);
    // libpng delivers straight alpha for this format, so the multiplying is done afterwards.
    if (premultiplied) premultiply(*rgba);
    return true;
}

namespace {

// ---- JPEG: libjpeg calls error_exit on fatal errors and expects it not to
// return, so it longjmps back. Nothing with a destructor lives between the
// setjmp and the libjpeg calls.

void jpegErrorExit(j_common_ptr c) {
    // c->err points at the mgr that jpegErrors installed, so the cast holds only while mgr is the
    // first member of JpegError.
    auto* e = reinterpret_cast<JpegError*>(c->err);
    char text[JMSG_LENGTH_MAX];
    c->err->format_message(c, text);
    logWarning("image: %s: %s", e->what, text);
    // The function that called setjmp must still be running. The text is logged before the jump
    // because the landing code destroys the decoder.
    std::longjmp(e->jump, 1);
}

// Warnings go to our log (once per picture), trace messages nowhere. A picture
// cut short is decoded by libjpeg with grey filler; we count it as broken.
void jpegMessage(j_common_ptr c, int level) {
    if (level >= 0) return;
    auto* e = reinterpret_cast<JpegError*>(c->err);
    // Looked at for every warning, not just the one that is logged: damaged data may have warned
    // before the end was reached.
    if (c->err->msg_code == JWRN_JPEG_EOF) e->truncated = true;
    if (c->err->num_warnings++ == 0) {
        char text[JMSG_LENGTH_MAX];
        c->err->format_message(c, text);
        logWarning("image: %s: %s", e->what, text);
    }
}

}  // namespace

// Call this before jpeg_create_decompress, which can already report errors, and setjmp on
// err->jump before any libjpeg call that can fail. cinfo keeps a pointer to err, and err one to
// what, so both must outlive the decoding. jpeg_std_error fills in the whole table first; the two
// handlers are then replaced.
void detail::jpegErrors(jpeg_decompress_struct* cinfo, JpegError* err, const char* what) {
    cinfo->err = jpeg_std_error(&err->mgr);
    err->mgr.error_exit = jpegErrorExit;
    err->mgr.emit_message = jpegMessage;
    err->what = what;
    err->truncated = false;
}

namespace {

bool jpegSize(const std::string& path, int* width, int* height) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        logWarning("image: %s: cannot open", path.c_str());
        return false;
    }
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpegErrors(&cinfo, &err, path.c_str());
    // The jump skips the rest of the function, so the decoder and the open file are both released
    // here as well as on the normal path.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    // TRUE makes a file with tables but no picture an error, which jumps, so the result needs no
    // check.
    jpeg_read_header(&cinfo, TRUE);
    bool ok = sizeAllowed(path.c_str(), cinfo.image_width, cinfo.image_height);
    if (ok) *width = int(cinfo.image_width), *height = int(cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return ok;
}

bool jpegDecode(const uint8_t* data, size_t size, const char* what, int* width, int* height,
                std::vector<uint8_t>* rgba, Bounds bounds) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpegErrors(&cinfo, &err, what);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        rgba->clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (!sizeAllowed(what, cinfo.image_width, cinfo.image_height, bounds)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;  // alpha filled with 255
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(cinfo.output_width) * 4;
    roomForPixels(*rgba, stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgba->data() + stride * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
    }
    bool complete = cinfo.output_scanline == cinfo.output_height;
    // Only after the last row, since libjpeg treats an early finish as an error. It reads on to
    // the end marker, so a file cut just after its pixels can still set truncated here and be
    // refused below.
    if (complete) jpeg_finish_decompress(&cinfo);
    int w = int(cinfo.output_width), h = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    if (!complete || err.truncated) {
        logWarning("image: %s: picture data ends early", what);
        rgba->clear();
        return false;
    }
    *width = w, *height = h;
    return true;
}

bool decodeAs(const uint8_t* data, size_t size, const char* what, int* width, int* height,
              std::vector<uint8_t>* rgba, bool premultiplied, Bounds bounds) {
    // Keeps the pixels of an earlier picture in a reused buffer from passing for this one when the
    // format is unknown or the size refused.
    rgba->clear();
    bool ok = false;
    switch (sniff(data, size)) {
        case Format::Png:
            ok = pngDecode(data, size, what, width, height, rgba, premultiplied, bounds);
            break;
        case Format::Jpeg:
            // premultiplied is not passed on: with alpha 255 the straight and the premultiplied
            // colours are the same.
            ok = jpegDecode(data, size, what, width, height, rgba, bounds);  // opaque
            break;
        case Format::Unknown:
            logWarning("image: %s: not a PNG or JPEG picture (%zu bytes)", what, size);
            break;
    }
    return ok;
}

}  // namespace

Format sniff(const uint8_t* data, size_t size) {
    // An empty vector may give a null data(), which ends here as an unknown format.
    if (!data) return Format::Unknown;
    if (size >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, data))
        return Format::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return Format::Jpeg;
    return Format::Unknown;
}

bool readSize(const std::string& path, int* width, int* height) {
    // Eight bytes are enough for the longer of the two signatures. A shorter file gives a smaller
    // got, and sniff() then does not look past it.
    uint8_t head[8] = {};
    size_t got = 0;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    } else {
        logWarning("image: %s: cannot open", path.c_str());
        return false;
    }
    switch (sniff(head, got)) {
        case Format::Png:
            return pngSize(path, width, height);
        case Format::Jpeg:
            return jpegSize(path, width, height);
        case Format::Unknown:
            break;
    }
    logWarning("image: %s: not a PNG or JPEG picture", path.c_str());
    return false;
}

bool decode(const std::vector<uint8_t>& file, int* width, int* height, std::vector<uint8_t>* rgba,
            bool premultiplied, Bounds bounds) {
    return decodeAs(file.data(), file.size(), "picture", width, height, rgba, premultiplied,
                    bounds);
}

bool detail::readWhole(const std::string& path, std::vector<uint8_t>* data) {
    // Opened at the end so that tellg() is the size; a failed tellg() gives -1, which is taken as
    // 0 below.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        logWarning("image: %s: cannot open", path.c_str());
        return false;
    }
    // Read at once, at the size the file has; a file that changes meanwhile
    // comes out short or cut, and is then refused as any broken picture.
    data->resize(size_t(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(data->data()), std::streamsize(data->size()));
    data->resize(size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return true;
}

bool decodeFile(const std::string& path, int* width, int* height, std::vector<uint8_t>* rgba,
                bool premultiplied, Bounds bounds) {
    std::vector<uint8_t> data;
    if (!readWhole(path, &data)) {
        rgba->clear();
        return false;
    }
    return decodeAs(data.data(), data.size(), path.c_str(), width, height, rgba, premultiplied,
                    bounds);
}

bool detail::decodeBytes(const std::vector<uint8_t>& file, const char* what, int* width,
                         int* height, std::vector<uint8_t>* rgba, bool premultiplied,
                         Bounds bounds) {
    return decodeAs(file.data(), file.size(), what, width, height, rgba, premultiplied, bounds);
}

// Takes straight alpha, as PNG stores it, so premultiplied pixels need unpremultiply() first. rgba
// must hold exactly width * height * 4 bytes, as libpng is given only a pointer and would read
// past a shorter buffer.
bool encodePng(int width, int height, const std::vector<uint8_t>& rgba, std::vector<uint8_t>* out) {
    out->clear();
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        rgba.size() != size_t(width) * size_t(height) * 4) {
        logWarning("image: cannot encode %dx%d from %zu bytes of RGBA", width, height, rgba.size());
        return false;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width);
    img.height = png_uint_32(height);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = PNG_IMAGE_PNG_SIZE_MAX(img);
    out->resize(bytes);
    // Goes in as the room there is and comes back as the bytes written; out starts at libpng's
    // upper bound for this size and is cut to used at the end.
    png_alloc_size_t used = bytes;
    if (!png_image_write_to_memory(&img, out->data(), &used, 0, rgba.data(), 0, nullptr) ||
        used > bytes) {
        logWarning("image: PNG encode failed: %s", img.message);
        png_image_free(&img);
        out->clear();
        return false;
    }
    png_image_free(&img);
    out->resize(used);
    return true;
}

void premultiply(std::vector<uint8_t>& rgba) {
    // Whole pixels only: one to three odd bytes at the end are left as they are.
    premultiply(rgba.data(), rgba.size() / 4);
}

namespace {

typedef uint16_t Wide __attribute__((vector_size(16)));  // two pixels, a channel a lane
typedef uint8_t Narrow __attribute__((vector_size(8)));

// round(c * a / 255) for every channel of two pixels, alpha itself kept (times
// 255): t = c a + 128, then (t + t / 256) / 256, which never leaves 16 bits.
// Alpha 0 and 255 need no case of their own.
Wide premultiplied(Wide c) {
    const Wide colour = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
    const Wide opaque = {0, 0, 0, 255, 0, 0, 0, 255};
    // Spreads each pixel's alpha, lanes 3 and 7, over its own four lanes. The masks then put 255
    // in the alpha lanes, so alpha is multiplied by 255, divided by 255 and comes out unchanged.
    Wide alpha = __builtin_shufflevector(c, c, 3, 3, 3, 3, 7, 7, 7, 7);
    // Colour 200 with alpha 127: t = 25400 + 128 = 25528, t >> 8 = 99, and 25627 >> 8 = 100, the
    // rounded 99.6. The largest case, 255 * 255 + 128 = 65153 plus 254, is 65407 and still fits.
    Wide t = c * ((alpha & colour) | opaque) + 128;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void premultiply(uint8_t* rgba, size_t pixels) {
    uint8_t* p = rgba;
    // Works in place, two pixels a turn: 5 pixels make two turns of 8 bytes and leave one for
    // below. memcpy is used because rgba need not be aligned for the vector type.
    for (uint8_t* end = rgba + pixels / 2 * 8; p < end; p += 8) {
        Narrow two;
        std::memcpy(&two, p, 8);
        two = __builtin_convertvector(premultiplied(__builtin_convertvector(two, Wide)), Narrow);
        std::memcpy(p, &two, 8);
    }
    if (pixels % 2) {
        // The second pixel stays zero, and only 4 bytes are read and written, so nothing past the
        // end of the buffer is touched.
        Narrow last{};
        std::memcpy(&last, p, 4);
        last = __builtin_convertvector(premultiplied(__builtin_convertvector(last, Wide)), Narrow);
        std::memcpy(p, &last, 4);
    }
}

// Undoes premultiply() only nearly, as the rounding there loses detail: 200 at alpha 127 was
// stored as 100 and returns as (25500 + 63) / 127 = 201. The lower the alpha, the larger the error
// can be.
void unpremultiply(std::vector<uint8_t>& rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        unsigned a = rgba[i + 3];
        if (a == 255) continue;
        for (size_t k = i; k < i + 3; ++k) {
            // With alpha 0 the colour is lost, so it becomes 0 and the division is avoided. A
            // colour above its alpha, which premultiplying cannot produce, would pass 255: 200 at
            // alpha 100 gives 510 and is held at 255.
            unsigned c = a == 0 ? 0 : (rgba[k] * 255u + a / 2) / a;
            rgba[k] = uint8_t(c > 255 ? 255 : c);
        }
    }
}

}  // namespace eng::image
