/*
 * Converts between UTF-8 and UTF-16 in the machine's own byte order, with both directions going
 * through convert(). Malformed input doesn't fail the conversion: U+FFFD takes its place.
 */
#include "engine/java/Utf16.h"

#include <iconv.h>

#include <cerrno>

namespace eng {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Naming the byte order keeps iconv from writing a byte order mark at the front.
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif

// Converts with iconv; an invalid unit of `step` bytes is replaced by `bad` and skipped.
std::string convert(const char* to, const char* from, const char* in, size_t size, size_t step,
                    const std::string& bad) {
    iconv_t cd = iconv_open(to, from);
    // If iconv doesn't offer the conversion, the result is empty.
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string out;
    char buf[4096];
    char* src = const_cast<char*>(in);
    size_t left = size;
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r != static_cast<size_t>(-1)) break;
        // Only the buffer was full; src and left have advanced, so the next round carries on from
        // there.
        if (errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a sequence cut short at the end.
        out += bad;
        // The byte sequence 61 FF 62 read as UTF-8 becomes "a", U+FFFD, "b".
        size_t skip = left < step ? left : step;
        src += skip;
        left -= skip;
    }
    char* dst = buf;
    size_t room = sizeof buf;
    // A null input makes iconv write out whatever it still holds.
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

}  // namespace

std::u16string utf8ToUtf16(const std::string& text) {
    static const std::string kBad = [] {
        char16_t r = 0xFFFD;
        return std::string(reinterpret_cast<const char*>(&r), 2);
    }();
    std::string bytes = convert(kUtf16, "UTF-8", text.data(), text.size(), 1, kBad);
    std::u16string out(bytes.size() / 2, u'\0');
    bytes.copy(reinterpret_cast<char*>(out.data()), out.size() * 2);
    return out;
}

std::string utf16ToUtf8(const std::u16string& text) {
    return convert("UTF-8", kUtf16, reinterpret_cast<const char*>(text.data()), text.size() * 2, 2,
                   "\xEF\xBF\xBD");
}

}  // namespace eng
