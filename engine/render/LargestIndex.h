#pragma once
// The largest of a run of 16-bit indices: whether all are in range, in one
// pass without a branch per index (in runs the compiler turns into vector
// instructions).
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace eng {

inline unsigned largestIndex(const uint16_t* in, size_t n) {
    // Four runs of 8 a step, so no step waits for the one before.
    uint16_t lane[32] = {};
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        for (int k = 0; k < 32; ++k) {
            uint16_t v = in[i + k];
            lane[k] = v > lane[k] ? v : lane[k];
        }
    unsigned top = 0;
    for (uint16_t l : lane) top = std::max(top, unsigned(l));
    for (; i < n; ++i) top = std::max(top, unsigned(in[i]));
    return top;
}

}  // namespace eng
