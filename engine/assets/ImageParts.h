#pragma once
// The codecs' parts that a picture decoded a piece at a time shares with one
// decoded at once (Image.cpp), so that both say and refuse the same things.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/assets/Image.h"

namespace eng::image::detail {

// False (logged) for a size over kMaxSide or over `b`.
bool sizeAllowed(const char* what, unsigned long w, unsigned long h, Bounds b = {});
// The file's bytes; false (logged) when it cannot be opened.
bool readWhole(const std::string& path, std::vector<uint8_t>* data);
// decodeFile's work on bytes already read.
bool decodeBytes(const std::vector<uint8_t>& file, const char* what, int* width, int* height,
                 std::vector<uint8_t>* rgba, bool premultiplied, Bounds bounds);
// A PNG by libpng's simplified API, every kind of it (logged when refused).
bool pngDecodeByLibpng(const uint8_t* data, size_t size, const char* what, int* width,
                       int* height, std::vector<uint8_t>* rgba, bool premultiplied, Bounds bounds);

// libjpeg's errors longjmp to `jump` (logged once, as `what`); warnings are
// logged once a picture, and a picture cut short sets `truncated`.
struct JpegError {
    jpeg_error_mgr mgr;  // first: libjpeg hands us a pointer to it
    jmp_buf jump;
    const char* what;
    bool truncated;
};
void jpegErrors(jpeg_decompress_struct* cinfo, JpegError* err, const char* what);

}  // namespace eng::image::detail
