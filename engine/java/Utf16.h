#pragma once
// UTF-8 <-> UTF-16 for Java strings. Java's own "modified UTF-8" can't carry
// characters past U+FFFF safely, so texts cross as UTF-16. Bytes that aren't
// valid UTF-8 (and lone surrogates the other way) become U+FFFD.
#include <string>

namespace eng {

std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

}  // namespace eng
