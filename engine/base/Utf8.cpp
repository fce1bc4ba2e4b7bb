/*
 * Converts between UTF-8, code points and UTF-16, replacing bad input so that the unchecked utfcpp
 * calls get only valid text.
 */
#include "engine/base/Utf8.h"

#include <utf8.h>

#include <iterator>

namespace eng {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Each surrogate half spans 0x400 values, so first 0xD800 covers up to 0xDBFF.
bool isSurrogate(char32_t u, char32_t first) { return u >= first && u <= first + 0x3FF; }

// Valid runs decode as they are; every byte of an invalid sequence is replaced.
template <typename Out>
void decode(const std::string& text, Out out) {
    auto it = text.begin();
    const auto end = text.end();
    while (it != end) {
        auto bad = utf8::find_invalid(it, end);
        while (it != bad) *out++ = utf8::unchecked::next(it);
        if (bad != end) {
            *out++ = kReplacement;
            // Steps one byte only: E2 82 before "A" gives two replacements, then "A".
            ++it;
        }
    }
}

}  // namespace

std::u32string utf8ToCodepoints(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    decode(text, std::back_inserter(out));
    return out;
}

std::u16string utf8ToUtf16(const std::string& text) {
    // Going through code points first leaves clean as valid UTF-8, which utf8to16 needs here.
    std::string clean;
    clean.reserve(text.size());
    std::u32string cps = utf8ToCodepoints(text);
    utf8::unchecked::utf32to8(cps.begin(), cps.end(), std::back_inserter(clean));
    std::u16string out;
    out.reserve(cps.size());
    utf8::unchecked::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
    return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t u = text[i];
        // A high half followed by a low half makes one character, and ++i consumes the low one:
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (isSurrogate(u, 0xD800) && i + 1 < text.size() && isSurrogate(text[i + 1], 0xDC00))
            u = 0x10000 + ((u - 0xD800) << 10) + (char32_t(text[++i]) - 0xDC00);
        else if (isSurrogate(u, 0xD800) || isSurrogate(u, 0xDC00))
            u = kReplacement;
        utf8::unchecked::append(u, std::back_inserter(out));
    }
    return out;
}

}  // namespace eng
