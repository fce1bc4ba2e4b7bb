/*
 * Formats in two passes, one to measure and one to write; empty or failed output gives an empty
 * string.
 */
#include "engine/base/Format.h"

#include <cstdio>

namespace eng {

std::string formatList(const char* pattern, va_list args) {
    va_list copy;
    // Measuring uses up a va_list, so args is kept for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), pattern, args);
        out.resize(static_cast<size_t>(n));
    }
    return out;
}

std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    std::string out = formatList(pattern, args);
    va_end(args);
    return out;
}

}  // namespace eng
