// The engine's text converter: UTF-8 to code points (labels) and to UTF-16 and
// back (Java strings); every bad byte and lone surrogate becomes U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Utf8.h"

namespace {

TEST(Utf8Test, Utf16RoundTripsAndReplacesBadBytes) {
    struct Case {
        std::string in;
        std::u16string units;
        // What the UTF-16 form turns back into: the input itself for valid text, otherwise with EF
        // BF BD in place of each bad byte, so ED A0 80 comes back as nine bytes.
        std::string back;
    } cases[] = {
        {"", u"", ""},
        {"abc", u"abc", "abc"},
        {"中文", u"中文", "中文"},
        {"😀", u"\U0001F600", "😀"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"a\xff"
         "b",
         u"a\uFFFDb",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"x\xE4\xB8", u"x\uFFFD\uFFFD", "x\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
    };
    for (auto& c : cases) {
        // Printed in escaped form, so a failure names its case even when the bytes aren't readable
        // text.
        SCOPED_TRACE(::testing::PrintToString(c.in));
        EXPECT_EQ(eng::utf8ToUtf16(c.in), c.units);
        EXPECT_EQ(eng::utf16ToUtf8(eng::utf8ToUtf16(c.in)), c.back);
    }
    // A high surrogate with no low one after it is replaced alone, and the z that follows is kept.
    EXPECT_EQ(eng::utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"z"), "\xEF\xBF\xBDz");
    // The three-byte character sits at the very end, so a converter that cut long text short would
    // fail.
    std::string big(100000, 'q');
    big += "中";
    EXPECT_EQ(eng::utf16ToUtf8(eng::utf8ToUtf16(big)), big);
}

// F4 90 80 80 would decode to 0x110000, one past the last code point, so each of its four bytes is
// replaced.
TEST(Utf8Test, CodepointsReplaceEachBadByteAndGoOn) {
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"", U""},
        {"a中😀", U"a中😀"},
        {"ok \xff\xfe end", U"ok \uFFFD\uFFFD end"},
        {"\xC0\xAF!", U"\uFFFD\uFFFD!"},          // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"x\xE4\xB8", U"x\uFFFD\uFFFD"},          // cut short
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
    };
    for (auto& c : cases) EXPECT_EQ(eng::utf8ToCodepoints(c.in), c.out) << ::testing::PrintToString(c.in);
}

}  // namespace
