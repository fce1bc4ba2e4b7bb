#include <gtest/gtest.h>

#include <cstdint>

#include "engine/base/Numbers.h"

using namespace eng;

// Numbers are 64-bit wherever the engine is built, so the same texts pass and
// fail where long is 32 bits (the web page, 32-bit phones: the phone check
// runs this under qemu for armhf).
TEST(Numbers, ParseTheSameWhateverTheWidthOfLong) {
    struct Case {
        const char* text;
        int64_t min, max;
        bool ok;
        int64_t value;
    } cases[] = {
        {"4294967295", 0, UINT32_MAX, true, 4294967295},
        {"4294967296", 0, UINT32_MAX, false, 0},
        {"2147483648", 0, UINT32_MAX, true, 2147483648},
        {"0", 0, UINT32_MAX, true, 0},
        {"-1", 0, UINT32_MAX, false, 0},
        {"-1", -5, 5, true, -1},
        {"+7", 0, 10, true, 7},
        {" 7", 0, 10, true, 7},
        {"7 ", 0, 10, false, 0},
        {"", 0, 10, false, 0},
        {"12x", 0, 100, false, 0},
        {"x", 0, 100, false, 0},
        {"9223372036854775807", 0, INT64_MAX, true, INT64_MAX},
        {"9223372036854775808", 0, INT64_MAX, false, 0},
        {"-9223372036854775809", INT64_MIN, 0, false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = -42;
        EXPECT_EQ(parseInteger(c.text, c.min, c.max, &v), c.ok) << "'" << c.text << "'";
        EXPECT_EQ(v, c.ok ? c.value : -42) << "'" << c.text << "'";
    }
}
