#pragma once
// The largest of a run of 16-bit indices: whether all are in range, in one
// pass without a branch per index (in runs of 8 the compiler turns into
// vector instructions).
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace eng {

inline unsigned largestIndex(const uint16_t* in, size_t n) {
    uint16_t lane[8] = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        for (int k = 0; k < 8; ++k) {
            uint16_t v = in[i + k];
            lane[k] = v > lane[k] ? v : lane[k];
        }
    unsigned top = 0;
    for (uint16_t l : lane) top = std::max(top, unsigned(l));
    for (; i < n; ++i) top = std::max(top, unsigned(in[i]));
    return top;
}

}  // namespace eng
