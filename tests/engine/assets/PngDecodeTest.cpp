// PNG decoding gives what libpng gives, on the quick way (8-bit RGBA) as on
// libpng's own: every row filter, IDAT split or whole, colour-space chunks, and
// damaged data whose chunk CRCs are right, so only the inflater can tell.
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <string>

#include "engine/assets/Image.h"
#include "engine/assets/PngRgba.h"
#include "tests/engine/assets/AssetFixture.h"

namespace image = eng::image;
using Pixels = std::vector<uint8_t>;

namespace {

using PngDecodeTest = AssetFixture;

// Straight RGBA with every kind of alpha and colours that change from pixel to
// pixel and row to row, so each filter has something to predict; blue is a
// little noise in a narrow range, where Paeth's predictions often tie.
Pixels pattern(int w, int h) {
    Pixels px(size_t(w) * size_t(h) * 4);
    const uint8_t alphas[] = {255, 0, 1, 128, 254, 200, 255, 37};
    uint32_t noise = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            noise = noise * 1103515245u + 12345u;
            p[0] = uint8_t(x * 23 + y * 7), p[1] = uint8_t(255 - x * y), p[2] = uint8_t(noise >> 28);
            p[3] = alphas[(x + 3 * y) % 8];
        }
    return px;
}

// libpng's writer, every row with the one filter given, IDAT chunks of at most
// `idatBytes`, and a gAMA or sRGB chunk when asked.
Pixels writePng(int w, int h, const Pixels& rgba, int filter, size_t idatBytes, const char* extra) {
    Pixels out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Pixels*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, filter);
    png_set_compression_buffer_size(png, idatBytes);
    if (std::strcmp(extra, "gAMA") == 0) png_set_gAMA_fixed(png, info, 100000);
    if (std::strcmp(extra, "sRGB") == 0) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, rgba.data() + size_t(y) * size_t(w) * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// What libpng's simplified reader makes of the file (empty when it fails).
Pixels libpngDecode(const Pixels& file) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    Pixels out;
    if (png_image_begin_read_from_memory(&img, file.data(), file.size())) {
        img.format = PNG_FORMAT_RGBA;
        out.resize(PNG_IMAGE_SIZE(img));
        if (!png_image_finish_read(&img, nullptr, out.data(), 0, nullptr)) out.clear();
    }
    png_image_free(&img);
    return out;
}

// round(c * a / 255), a byte at a time.
Pixels premultiplied(Pixels px) {
    for (size_t i = 0; i < px.size(); i += 4)
        for (size_t k = i; k < i + 3; ++k) px[k] = uint8_t((px[k] * px[i + 3] + 127) / 255);
    return px;
}

void putBE(Pixels& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}
void chunk(Pixels& png, const char* type, const Pixels& data) {
    putBE(png, uint32_t(data.size()));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    putBE(png, uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// A 4 x 3 RGBA PNG put together by hand from its rows (filter byte, then the
// bytes), so the data can be damaged with every chunk CRC still right.
enum Damage { kWhole, kCutStream, kBadChecksum, kNoIend, kTrailer };
Pixels handMade(const Pixels& rows, Damage damage) {
    Pixels z(compressBound(uLong(rows.size())));
    uLongf n = z.size();
    EXPECT_EQ(compress2(z.data(), &n, rows.data(), uLong(rows.size()), 9), Z_OK);
    z.resize(n);
    if (damage == kBadChecksum) z.back() ^= 1;
    if (damage == kCutStream) z.resize(z.size() - 6);
    Pixels png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(png, "IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 6, 0, 0, 0});
    chunk(png, "IDAT", Pixels(z.begin(), z.begin() + long(z.size() / 2)));
    chunk(png, "IDAT", Pixels(z.begin() + long(z.size() / 2), z.end()));
    if (damage != kNoIend) chunk(png, "IEND", {});
    if (damage == kTrailer) png.insert(png.end(), {1, 2, 3});
    return png;
}

Pixels rowsOf(std::initializer_list<uint8_t> filters) {
    Pixels rows;
    uint8_t v = 3;
    for (uint8_t f : filters) {
        rows.push_back(f);
        for (int i = 0; i < 16; ++i) rows.push_back(v = uint8_t(v * 31 + 7));
    }
    return rows;
}

TEST_F(PngDecodeTest, EveryFilterAndLayoutDecodesAsLibpngDoes) {
    struct Case {
        const char* name;
        int width, height, filter;
        size_t idatBytes;
        const char* extra;
        bool quick;  // taken by the quick way
    };
    const Case cases[] = {
        {"none", 37, 23, PNG_FILTER_NONE, 1 << 16, "", true},
        {"sub", 37, 23, PNG_FILTER_SUB, 1 << 16, "", true},
        {"up", 37, 23, PNG_FILTER_UP, 1 << 16, "", true},
        {"average", 37, 23, PNG_FILTER_AVG, 1 << 16, "", true},
        {"paeth", 37, 23, PNG_FILTER_PAETH, 1 << 16, "", true},
        {"chosen per row, many small IDATs", 37, 23, PNG_ALL_FILTERS, 64, "", true},
        {"one pixel wide", 1, 9, PNG_ALL_FILTERS, 1 << 16, "", true},
        {"one row", 53, 1, PNG_FILTER_PAETH, 1 << 16, "", true},
        {"sRGB", 37, 23, PNG_ALL_FILTERS, 1 << 16, "sRGB", true},
        {"gAMA: libpng's", 37, 23, PNG_ALL_FILTERS, 1 << 16, "gAMA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels file = writePng(c.width, c.height, pattern(c.width, c.height), c.filter,
                                     c.idatBytes, c.extra);
        ASSERT_FALSE(file.empty());
        const Pixels want = libpngDecode(file);
        ASSERT_FALSE(want.empty());

        int w = 0, h = 0;
        Pixels rgba;
        EXPECT_EQ(image::decodePngRgba(file.data(), file.size(), image::kMaxSide,
                                       image::kMaxSide, false, &w, &h, &rgba),
                  c.quick);
        ASSERT_TRUE(image::decode(file, &w, &h, &rgba, /*premultiply=*/false));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(rgba, want);
        ASSERT_TRUE(image::decode(file, &w, &h, &rgba));
        EXPECT_EQ(rgba, premultiplied(want));
    }
}

TEST_F(PngDecodeTest, DamagedDataIsJudgedAsLibpngJudgesIt) {
    const Pixels good = rowsOf({0, 1, 4});
    struct Case {
        const char* name;
        Pixels rows;
        Damage damage;
        bool decodes;
    };
    const Case cases[] = {
        {"whole", good, kWhole, true},
        {"stream cut short", good, kCutStream, false},
        {"wrong Adler-32", good, kBadChecksum, false},
        {"a row missing", rowsOf({0, 1}), kWhole, false},
        {"an unknown filter", rowsOf({0, 9, 1}), kWhole, false},
        {"a row too many", rowsOf({2, 3, 4, 1}), kWhole, true},
        {"no IEND", good, kNoIend, true},
        {"bytes after IEND", good, kTrailer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pixels file = handMade(c.rows, c.damage);
        const Pixels want = libpngDecode(file);
        EXPECT_EQ(!want.empty(), c.decodes);
        logs_.clear();
        int w = 0, h = 0;
        Pixels rgba(5, 5);
        EXPECT_EQ(image::decode(file, &w, &h, &rgba, /*premultiply=*/false), c.decodes);
        EXPECT_EQ(rgba, want);
        if (!c.decodes) {
            EXPECT_TRUE(logged("image: picture: ")) << "no log line";
        }
    }
}

// Chunks before the data that libpng refuses outright (a type that is not
// four letters, a second PLTE) are declined by the quick way too; what libpng
// lets by (one PLTE, an unknown ancillary chunk) the quick way may take, and
// then its pixels are libpng's.
TEST_F(PngDecodeTest, TheQuickWayDeclinesTheChunksLibpngRefuses) {
    using Chunks = std::vector<std::pair<std::string, Pixels>>;
    const Pixels rgb = {1, 2, 3};
    struct Case {
        const char* name;
        Chunks before;  // between IHDR and IDAT
        bool libpngTakes;
    };
    const Case cases[] = {
        {"nothing", {}, true},
        {"a digit in the type", {{"a1b2", {}}}, false},
        {"zeros in the type", {{std::string("a\0\0\0", 4), {}}}, false},
        {"a space in the type", {{"ab d", {}}}, false},
        {"a second PLTE", {{"PLTE", rgb}, {"PLTE", rgb}}, false},
        {"one PLTE", {{"PLTE", rgb}}, true},
        {"an unknown ancillary chunk", {{"ruSt", {7}}}, true},
    };
    const Pixels rows = rowsOf({0, 1, 4});
    Pixels z(compressBound(uLong(rows.size())));
    uLongf n = z.size();
    ASSERT_EQ(compress2(z.data(), &n, rows.data(), uLong(rows.size()), 9), Z_OK);
    z.resize(n);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        chunk(file, "IHDR", {0, 0, 0, 4, 0, 0, 0, 3, 8, 6, 0, 0, 0});
        for (const auto& [type, data] : c.before) chunk(file, type.data(), data);
        chunk(file, "IDAT", z);
        chunk(file, "IEND", {});
        const Pixels want = libpngDecode(file);
        EXPECT_EQ(!want.empty(), c.libpngTakes);
        int w = 0, h = 0;
        Pixels rgba;
        bool quick = image::decodePngRgba(file.data(), file.size(), image::kMaxSide,
                                          image::kMaxSide, false, &w, &h, &rgba);
        if (!c.libpngTakes) {
            EXPECT_FALSE(quick);
        }
        if (quick) {
            EXPECT_EQ(rgba, want);
        }
    }
}

}  // namespace
