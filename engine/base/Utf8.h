#pragma once
// The engine's one text converter (utfcpp underneath): UTF-8 to code points for
// labels, and UTF-8 <-> UTF-16 for Java strings (Java's own "modified UTF-8"
// can't carry characters past U+FFFF safely, so texts cross as UTF-16). Each
// byte that isn't part of valid UTF-8, and each lone surrogate the other way,
// becomes U+FFFD; conversion goes on after it.
#include <string>

namespace eng {

std::u32string utf8ToCodepoints(const std::string& text);
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);

}  // namespace eng
