// Picture codecs and textures: decoding against fixtures written by other
// encoders, header-only sizes, corrupt data, and the PNG encoder.
#include <algorithm>
#include <array>

#include "engine/assets/Image.h"
#include "engine/assets/Texture.h"
#include "tests/engine/assets/AssetFixture.h"
#include "tests/engine/assets/JpegWriter.h"

namespace image = eng::image;
using eng::Texture;
using Pixels = std::vector<uint8_t>;

namespace {

using ImageTest = AssetFixture;

using Rgb = std::array<uint8_t, 3>;

// A JPEG written by libjpeg itself: the top half one colour, the bottom half another.
Pixels makeJpeg(int width, int height, int components, Rgb top, Rgb bottom) {
    return testjpeg::write(
        width, height, components,
        [&](int, int y, int k) { return (y < height / 2 ? top : bottom)[size_t(k)]; }, 95);
}

// Bitwise CRC-32 as PNG chunks use it: low bit first, starting from all ones and inverted at the
// end. 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
// mixed in without a branch.
uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Writes the low bytes of v, most significant first: the value 0x0102 with bytes = 2 stores 1 and
// then 2. It overwrites in place and never grows b, so at + bytes must not pass the end.
void putBE(Pixels& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * (bytes - 1 - i)));
}

// The PNG with its IHDR claiming another size (CRC kept valid).
Pixels pngClaiming(Pixels png, uint32_t w, uint32_t h) {
    // A PNG opens with an 8-byte signature, then the IHDR length at 8, its type at 12, the width
    // at 16 and the height at 20. The CRC at 29 covers the type and the 13 data bytes, 17 in all
    // from offset 12, so it must be computed after both sizes are written.
    putBE(png, 16, w, 4);
    putBE(png, 20, h, 4);
    putBE(png, 29, crc32(&png[12], 17), 4);
    return png;
}

// Offset of the first segment with this marker (walking the segments after SOI).
size_t jpegSegment(const Pixels& jpg, uint8_t marker) {
    // A segment's big-endian length counts its own two bytes but not the two marker bytes, so a
    // length of 17 moves i on by 19. The walk is meant for the headers only, since compressed data
    // after SOS has no such lengths. A result of 0 means not found, because offset 0 is always
    // SOI.
    for (size_t i = 2; i + 3 < jpg.size() && jpg[i] == 0xFF;
         i += 2 + (size_t(jpg[i + 2]) << 8 | jpg[i + 3]))
        if (jpg[i + 1] == marker) return i;
    return 0;
}

// The JPEG with its frame header (SOF0) claiming another size.
Pixels jpegClaiming(Pixels jpg, uint16_t w, uint16_t h) {
    size_t sof = jpegSegment(jpg, 0xC0);
    EXPECT_NE(sof, 0u);
    // After the marker (2 bytes), the length (2) and the precision (1), SOF0 stores the height
    // before the width, the reverse of the PNG order. JPEG headers have no checksum, so nothing
    // else needs updating.
    putBE(jpg, sof + 5, h, 2);
    putBE(jpg, sof + 7, w, 2);
    return jpg;
}

// n must not exceed b.size(), as the iterator range is not checked.
Pixels prefix(const Pixels& b, size_t n) {
    return Pixels(b.begin(), b.begin() + long(n));
}

// The JPEG up to a little way into its compressed data: every header intact.
Pixels jpegCutInScan(const Pixels& jpg) {
    size_t sos = jpegSegment(jpg, 0xDA);
    EXPECT_NE(sos, 0u);
    // Compressed data begins right after the SOS header, whose length is read the same way as in
    // jpegSegment. If it began at byte 600 of a 900-byte file, the cut would fall at 700.
    size_t scan = sos + 2 + (size_t(jpg[sos + 2]) << 8 | jpg[sos + 3]);
    return prefix(jpg, scan + (jpg.size() - scan) / 3);
}

TEST_F(ImageTest, PngFixturesDecodeTopDownAndPremultiplied) {
    struct Case {
        const char* file;
        int width, height;
        Pixels straight, premultiplied;
    };
    // Pixels are listed row by row from the top, four bytes each. Premultiplying scales colour by
    // alpha / 255 and rounds: 100, 200, 50 at alpha 51 (one fifth) become 20, 40, 10, and 255 at
    // alpha 128 becomes 128. Alpha 0 turns any colour black.
    const Case cases[] = {
        {"rgba_3x2.png",
         3,
         2,
         {255, 0, 0,   255, 0,   255, 0,   128, 100, 200, 50, 51,  //
          0,   0, 255, 255, 255, 255, 255, 0,   10,  20,  30, 255},
         {255, 0, 0,   255, 0, 128, 0, 128, 20, 40, 10, 51,  //
          0,   0, 255, 255, 0, 0,   0, 0,   10, 20, 30, 255}},
        // Palette with transparency entries comes out as RGBA too.
        {"palette_2x2.png",
         2,
         2,
         {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 128, 255, 0, 0, 255},
         {255, 0, 0, 255, 0, 0, 0, 0, 0, 128, 0, 128, 255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Pixels file = slurp(fixture(c.file));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(image::sniff(file.data(), file.size()), image::Format::Png);

        int w = 0, h = 0;
        ASSERT_TRUE(image::readSize(fixture(c.file), &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);

        Pixels rgba;
        // Cleared so that the sizes checked next must come from decode and not be left over from
        // readSize.
        w = h = 0;
        ASSERT_TRUE(image::decode(file, &w, &h, &rgba, /*premultiply=*/false));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(rgba, c.straight);
        // decodeFile premultiplies here without being asked. rgba still holds the straight pixels,
        // so a call that left it alone would fail the comparison.
        ASSERT_TRUE(image::decodeFile(fixture(c.file), &w, &h, &rgba));
        EXPECT_EQ(rgba, c.premultiplied);
    }
}

TEST_F(ImageTest, JpegDecodesToOpaqueRgbaTopDown) {
    struct Case {
        const char* name;
        int components;
        Rgb top, bottom;
    };
    const Case cases[] = {
        {"colour", 3, {200, 40, 40}, {40, 60, 200}},
        {"grey", 1, {220, 220, 220}, {30, 30, 30}},
    };
    const int W = 24, H = 16;  // not square: a swapped width and height shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            put(std::string(c.name) + ".jpg", makeJpeg(W, H, c.components, c.top, c.bottom));
        int w = 0, h = 0;
        ASSERT_TRUE(image::readSize(path, &w, &h));
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);

        Pixels rgba;
        ASSERT_TRUE(image::decodeFile(path, &w, &h, &rgba));
        ASSERT_EQ(rgba.size(), size_t(W * H * 4));
        // Away from the seam, where chroma subsampling blurs the two halves.
        for (int y : {0, 3, 12, 15})
            for (int x : {0, 11, 23}) {
                // Rows are tightly packed with four bytes a pixel: x = 11, y = 3 at width 24 is
                // byte (3 * 24 + 11) * 4 = 332.
                const uint8_t* p = &rgba[size_t((y * W + x) * 4)];
                const Rgb& want = y < H / 2 ? c.top : c.bottom;
                // JPEG is lossy, so colours are compared within 8 steps. A grey picture must come
                // out with its single value in all three channels.
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], want[size_t(k)], 8) << x << "," << y;
                EXPECT_EQ(p[3], 255);
            }
    }
}

// The size comes from the header alone: a picture whose data is cut off still
// reports it, and only asking for the pixels finds the damage.
TEST_F(ImageTest, TextureReadsTheHeaderNowAndPixelsOnDemand) {
    const Pixels png = slurp(fixture("rgba_3x2.png"));
    put("whole.png", png);
    // The signature and the whole IHDR chunk take 33 bytes, so a cut at 45 leaves the size
    // readable.
    put("cut.png", prefix(png, 45));  // IHDR intact, IDAT cut short
    put("photo.jpg", makeJpeg(24, 16, 3, {255, 255, 255}, {0, 0, 0}));
    put("cut.jpg", jpegCutInScan(makeJpeg(64, 64, 3, {255, 0, 0}, {0, 0, 255})));

    struct Case {
        const char* file;
        int width, height;
        bool decodes;
    };
    const Case cases[] = {
        {"whole.png", 3, 2, true},
        {"photo.jpg", 24, 16, true},
        {"cut.png", 3, 2, false},
        {"cut.jpg", 64, 64, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The miss list belongs to the shared Files object and outlives a case, so it is reset
        // before the exact counts below.
        eng::Files::shared().resetMisses();
        eng::Ref<Texture> t = Texture::fromFile(c.file);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), c.width);
        EXPECT_EQ(t->height(), c.height);
        EXPECT_EQ(t->file(), c.file);
        // This has to be checked before pixels() is called, because that call is what triggers the
        // decode.
        EXPECT_FALSE(t->pixelsLoaded());
        EXPECT_EQ(misses(), 0);

        const Pixels& px = t->pixels();
        // True even for the cut files: it says that the decode was attempted, not that it
        // succeeded. A failed one shows as an empty pixel buffer.
        EXPECT_TRUE(t->pixelsLoaded());
        if (c.decodes) {
            EXPECT_EQ(px.size(), size_t(c.width * c.height * 4));
            EXPECT_EQ(misses(), 0);
        } else {
            EXPECT_TRUE(px.empty());
            EXPECT_EQ(misses(), 1);
            EXPECT_TRUE(logged(std::string("cannot decode \"") + c.file));
            t->pixels();  // a second ask neither retries nor counts again
            EXPECT_EQ(misses(), 1);
        }
    }
}

TEST_F(ImageTest, CorruptPicturesFailCleanly) {
    const Pixels png = slurp(fixture("rgba_3x2.png"));
    const Pixels jpg = makeJpeg(32, 32, 3, {10, 200, 10}, {200, 10, 10});
    Pixels flipped = png;
    flipped[45] ^= 0x5A;  // inside the compressed data: the chunk CRC no longer matches
    Pixels garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    // Sized first: GCC 12 takes an insert onto a 3-byte vector for an overflow.
    Pixels jpgJunk = prefix(jpg, 3);
    jpgJunk.resize(3 + garbage.size());
    std::copy(garbage.begin(), garbage.end(), jpgJunk.begin() + 3);

    struct Case {
        const char* name;
        Pixels bytes;
        bool headerReadable;  // the size can still be read from the header
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"garbage", garbage, false},
        {"png signature only", prefix(png, 8), false},
        {"png cut in IHDR", prefix(png, 20), false},
        {"png cut in IDAT", prefix(png, 50), true},
        {"png damaged IDAT", flipped, true},
        {"png claiming 100000 x 100000", pngClaiming(png, 100000, 100000), false},
        {"jpeg markers only", prefix(jpg, 4), false},
        {"jpeg junk after SOI", jpgJunk, false},
        {"jpeg cut in its scan", jpegCutInScan(jpg), true},
        {"jpeg claiming 60000 x 60000", jpegClaiming(jpg, 60000, 60000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs_.clear();
        int w = -1, h = -1;
        Pixels rgba(16, 7);
        EXPECT_FALSE(image::decode(c.bytes, &w, &h, &rgba));
        EXPECT_TRUE(rgba.empty());
        EXPECT_TRUE(logged("image: ")) << "no log line";

        const std::string path = put("bad.bin", c.bytes);
        EXPECT_FALSE(image::decodeFile(path, &w, &h, &rgba));
        EXPECT_EQ(image::readSize(path, &w, &h), c.headerReadable);
    }
    int w = 0, h = 0;
    Pixels rgba;
    EXPECT_FALSE(image::readSize((dir_ / "absent.png").string(), &w, &h));
    EXPECT_FALSE(image::decodeFile((dir_ / "absent.png").string(), &w, &h, &rgba));
}

// A decode given bounds refuses a larger picture from its header; a texture's
// decode is bounded by the size its header gave, even if the file grew since.
TEST_F(ImageTest, DecodesStayWithinTheirBounds) {
    const Pixels png = slurp(fixture("rgba_3x2.png"));
    const Pixels jpg = makeJpeg(24, 16, 3, {255, 255, 255}, {0, 0, 0});
    // bytes is a reference, so png and jpg must outlive the table.
    struct Case {
        const char* name;
        const Pixels& bytes;
        image::Bounds bounds;
        bool decodes;
    } cases[] = {
        {"png at its bounds", png, {3, 2}, true},
        {"png too wide", png, {2, 2}, false},
        {"jpeg at its bounds", jpg, {24, 16}, true},
        {"jpeg too tall", jpg, {24, 15}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs_.clear();
        int w = 0, h = 0;
        Pixels rgba;
        // Bounds are inclusive: a 3x2 picture passes {3, 2} but not {2, 2}. Exceeding one side is
        // enough to be refused.
        EXPECT_EQ(image::decode(c.bytes, &w, &h, &rgba, true, c.bounds), c.decodes);
        EXPECT_EQ(rgba.empty(), !c.decodes);
        if (!c.decodes) {
            // Matches the tail of the size refusal, spelled out in full at the end of this test,
            // so a decode failing for another reason would not pass.
            EXPECT_TRUE(logged("here)"));
        }
    }

    put("grows.png", png);
    eng::Ref<Texture> t = Texture::fromFile("grows.png");
    ASSERT_TRUE(t);
    // The texture has already recorded 3x2 when the file is replaced by a 24x16 JPEG. The logged
    // 24x16 shows that the new content is read as a JPEG despite its .png name.
    put("grows.png", jpg);
    logs_.clear();
    EXPECT_TRUE(t->pixels().empty());
    EXPECT_TRUE(logged("size 24x16 refused (at most 3x2 here)"));
}

TEST_F(ImageTest, PngEncodeRoundTrip) {
    const int W = 5, H = 3;
    Pixels straight(W * H * 4);
    // With five alphas and a width of 5, each column has one alpha throughout, and the last column
    // is fully transparent.
    const uint8_t alphas[] = {255, 254, 200, 128, 0};
    for (int i = 0; i < W * H; ++i) {
        uint8_t* p = &straight[size_t(i * 4)];
        p[0] = uint8_t(i * 17), p[1] = uint8_t(255 - i * 9), p[2] = uint8_t(i * 101);
        p[3] = alphas[i % 5];
    }
    Pixels png;
    ASSERT_TRUE(image::encodePng(W, H, straight, &png));
    EXPECT_EQ(image::sniff(png.data(), png.size()), image::Format::Png);

    int w = 0, h = 0;
    Pixels back;
    ASSERT_TRUE(image::decode(png, &w, &h, &back, /*premultiply=*/false));
    EXPECT_EQ(w, W);
    EXPECT_EQ(h, H);
    // The straight path must keep colour even under alpha 0, which the premultiplied path below
    // cannot.
    EXPECT_EQ(back, straight);

    // Premultiplied and back: exact where opaque, within rounding elsewhere,
    // and black where fully transparent.
    ASSERT_TRUE(image::decode(png, &w, &h, &back));
    // Rounding costs up to one step: 51 at alpha 128 premultiplies to 26, and 26 * 255 / 128 is
    // about 51.8.
    image::unpremultiply(back);
    for (size_t i = 0; i < back.size(); i += 4) {
        SCOPED_TRACE(i / 4);
        EXPECT_EQ(back[i + 3], straight[i + 3]);
        for (size_t k = i; k < i + 3; ++k) {
            if (straight[i + 3] == 0)
                EXPECT_EQ(back[k], 0);
            else
                EXPECT_NEAR(back[k], straight[k], 1);
        }
    }

    // Sizes that do not match the buffer are refused.
    for (auto [ew, eh] : {std::pair{W, H + 1}, {0, H}, {-W, -H}}) {
        // -W times -H is 15, the same as W times H, so checking only the product against the
        // buffer would let the negative pair through. out starts non-empty to show that a refusal
        // clears it.
        Pixels out(3, 1);
        EXPECT_FALSE(image::encodePng(ew, eh, straight, &out));
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(ImageTest, PremultiplyRoundsEveryColourWithEveryAlpha) {
    // Every pair once in each channel position, and an odd pixel count, so
    // the last pixel goes the way a lone one does.
    Pixels straight;
    // For a fixed alpha, c, 255 - c and c ^ a each run through all 256 values, so each channel
    // meets each pair. That makes 65536 pixels, and the one added after the loop makes the count
    // odd.
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            straight.insert(straight.end(),
                            {uint8_t(c), uint8_t(255 - c), uint8_t(c ^ a), uint8_t(a)});
    straight.insert(straight.end(), {200, 100, 50, 77});
    Pixels got = straight;
    image::premultiply(got);
    ASSERT_EQ(got.size(), straight.size());
    size_t wrong = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        const unsigned a = straight[i + 3];
        for (size_t k = i; k < i + 3; ++k) {
            // Adding half the divisor before the integer division rounds to nearest: 200 at alpha
            // 77 gives (30800 + 255) / 510 = 60, and the exact value is 60.39. Ties cannot occur
            // because 255 is odd.
            const unsigned want = (2 * straight[k] * a + 255) / 510;  // round(c a / 255)
            // wrong goes up on every mismatch, but only the first five are printed, so a broken
            // routine does not flood the output. The total is checked after the loop.
            if (got[k] != want && wrong++ < 5)
                ADD_FAILURE() << "c " << int(straight[k]) << " a " << a << ": " << int(got[k])
                              << ", want " << want;
        }
        if (got[i + 3] != a && wrong++ < 5) ADD_FAILURE() << "alpha " << a << " changed";
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ImageTest, TexturesRefuseBadInput) {
    put("noise.png", std::string(64, 'x'));
    for (const char* name : {"absent.png", "noise.png"}) {
        SCOPED_TRACE(name);
        eng::Files::shared().resetMisses();
        EXPECT_FALSE(Texture::fromFile(name));
        ASSERT_EQ(misses(), 1);
        // The miss is recorded under the name the caller passed, not under a resolved path.
        EXPECT_EQ(eng::Files::shared().misses().front(), name);
    }

    // 2x2 needs 16 bytes, so 15 is one short. The 0x0 case below is refused even though its empty
    // buffer has the matching length.
    EXPECT_FALSE(Texture::fromPixels(2, 2, Pixels(15), "short"));
    EXPECT_TRUE(logged("short"));
    EXPECT_FALSE(Texture::fromPixels(0, 0, Pixels()));

    eng::Ref<Texture> t = Texture::fromPixels(2, 1, Pixels(8, 9), "target");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->pixelsLoaded());
    const uint32_t v = t->version();
    // 2x1 needs exactly 8 bytes. A refused buffer must leave both the pixels and the version
    // alone, while an accepted one raises the version.
    EXPECT_FALSE(t->setPixels(Pixels(12)));
    EXPECT_EQ(t->version(), v);
    EXPECT_EQ(t->pixels(), Pixels(8, 9));
    EXPECT_TRUE(t->setPixels(Pixels(8, 1)));
    EXPECT_GT(t->version(), v);
    EXPECT_EQ(t->pixels(), Pixels(8, 1));
}

}  // namespace
