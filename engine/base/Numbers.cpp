/*
 * Lets strtoll do the reading, then checks what it reports.
 */
#include "engine/base/Numbers.h"

#include <cerrno>
#include <cstdlib>

namespace eng {

bool parseInteger(const std::string& text, int64_t min, int64_t max, int64_t* out) {
    static_assert(sizeof(long long) >= sizeof(int64_t));
    if (text.empty()) return false;
    // strtoll never clears errno, so a stale error would make good text fail.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || end == text.c_str() || *end || v < min || v > max) return false;
    *out = int64_t(v);
    return true;
}

}  // namespace eng
