// A picture decoded a piece at a time ends as decodeFile ends, saying what it
// says, whatever the file: our usual PNGs in many pieces (their rows final as
// soon as they are said to be), libpng's kinds whole, JPEGs by scanlines, and
// the broken, the cut short, the missing and the too large.
#include <cstring>

#include <zlib.h>

#include "engine/assets/DecodeSteps.h"
#include "engine/assets/Image.h"
#include "tests/engine/assets/AssetFixture.h"
#include "tests/engine/assets/JpegWriter.h"

namespace image = eng::image;
using Pixels = std::vector<uint8_t>;

namespace {

using DecodeStepsTest = AssetFixture;

// Straight RGBA in which every alpha and every filter's guess comes up.
Pixels pattern(int w, int h) {
    Pixels px(size_t(w) * size_t(h) * 4);
    uint32_t noise = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            noise = noise * 1103515245u + 12345u;
            p[0] = uint8_t(x * 3 + y), p[1] = uint8_t(x ^ y), p[2] = uint8_t(noise >> 29);
            p[3] = uint8_t((x / 7 + y / 5) * 37);
        }
    return px;
}

Pixels png(int w, int h) {
    Pixels out;
    EXPECT_TRUE(image::encodePng(w, h, pattern(w, h), &out));
    return out;
}

Pixels jpeg(int w, int h) {
    return testjpeg::write(w, h, 3, [](int x, int y, int k) { return uint8_t(x * (k + 1) + y); });
}

uint32_t bigEndian(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The PNG with one byte of its last IDAT chunk's data changed `back` bytes
// before the chunk's end, the chunk's CRC made right again: only the inflater
// can tell, and only when it gets there.
Pixels damagedLate(Pixels file, size_t back) {
    size_t last = 0;
    for (size_t at = 8; at + 12 <= file.size(); at += 12 + bigEndian(&file[at]))
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) last = at;
    const uint32_t length = bigEndian(&file[last]);
    file[last + 8 + length - back] ^= 0x55;
    uint32_t crc = uint32_t(crc32(0, &file[last + 4], length + 4));
    for (int i = 0; i < 4; ++i) file[last + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return file;
}

Pixels cut(const Pixels& b, size_t n) {
    return Pixels(b.begin(), b.begin() + long(n));
}

TEST_F(DecodeStepsTest, EndsAsADecodeAtOnceWouldWhateverTheFile) {
    const Pixels big = png(300, 400), photo = jpeg(200, 700);
    Pixels palette = slurp(fixture("palette_2x2.png"));
    Pixels garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    struct Case {
        const char* name;
        Pixels bytes;  // empty: no file at all
        bool premultiply;
        image::Bounds bounds;
        bool ok;
        int pieces;  // at least, with a piece a call
    };
    const Case cases[] = {
        {"our usual PNG", big, true, {}, true, 4},
        {"our usual PNG, straight", big, false, {}, true, 4},
        {"a PNG of one row", png(61, 1), true, {}, true, 1},
        {"a PNG that is libpng's (palette)", palette, true, {}, true, 1},
        {"a JPEG", photo, true, {}, true, 3},
        {"a PNG damaged at its end", damagedLate(big, 6), true, {}, false, 4},
        // Only its checksum tells, once every row is out: libpng lets that by.
        {"a PNG changed half way", damagedLate(big, bigEndian(&big[33]) / 2), true, {}, true, 4},
        {"a PNG cut in its data", cut(big, big.size() / 2), true, {}, false, 1},
        {"a JPEG cut in its scan", cut(photo, photo.size() / 2), true, {}, false, 2},
        {"a PNG over its bounds", big, true, {300, 399}, false, 1},
        {"a JPEG over its bounds", photo, true, {199, 700}, false, 1},
        {"garbage", garbage, true, {}, false, 1},
        {"no file", {}, true, {}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.bytes.empty() ? (dir_ / "absent.png").string()
                                                 : put("picture.bin", c.bytes);
        logs_.clear();
        int w = -1, h = -1;
        Pixels want;
        const bool wantOk = image::decodeFile(path, &w, &h, &want, c.premultiply, c.bounds);
        EXPECT_EQ(wantOk, c.ok);
        const std::vector<std::string> wantLogs = logs_;

        logs_.clear();
        image::StepDecode steps(path, c.premultiply, c.bounds);
        int pieces = 0, ready = 0;
        while (!steps.step(0)) {
            ++pieces;
            ASSERT_LT(pieces, 10000);
            // The rows said to be ready are final: they never change again.
            ASSERT_GE(steps.rowsReady(), ready);
            ready = steps.rowsReady();
            if (wantOk && ready > 0) {
                const size_t bytes = size_t(ready) * size_t(steps.expectedWidth()) * 4;
                ASSERT_EQ(steps.expectedWidth(), w);
                ASSERT_EQ(std::memcmp(steps.pixels(), want.data(), bytes), 0) << ready;
            }
        }
        EXPECT_GE(pieces + 1, c.pieces);
        EXPECT_EQ(steps.ok(), wantOk);
        EXPECT_EQ(logs_, wantLogs);
        if (wantOk) {
            EXPECT_EQ(steps.width(), w);
            EXPECT_EQ(steps.height(), h);
            EXPECT_EQ(steps.rowsReady(), h);
        }
        EXPECT_EQ(steps.take(), want);
    }
}

}  // namespace
