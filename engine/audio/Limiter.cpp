/*
 * Follows the mix frame by frame with one gain shared by its channels; gain_ carries over between
 * process() calls, so a stream may arrive in blocks of any size.
 */
#include "engine/audio/Limiter.h"

#include <algorithm>
#include <cmath>

namespace eng {

Limiter::Limiter(int rate, int channels, float ceiling, float releaseSeconds)
    : channels_(std::max(channels, 1)),
      ceiling_(ceiling),
      release_(1.0f -
               std::exp(-1.0f / (std::max(releaseSeconds, 0.001f) * float(std::max(rate, 1))))) {}

void Limiter::process(float* samples, size_t frames) {
    for (size_t f = 0; f < frames; ++f) {
        float* frame = samples + f * size_t(channels_);
        float peak = 0;
        for (int c = 0; c < channels_; ++c) {
            if (!std::isfinite(frame[c])) frame[c] = 0;
            peak = std::max(peak, std::fabs(frame[c]));
        }
        // Recovery runs before the peak test, so the ceiling has the last word: with ceiling 0.89,
        // a peak of 1.78 at gain 1 sets gain_ to 0.5.
        gain_ += (1.0f - gain_) * release_;
        // The whole frame at one gain, so the stereo picture stays where it was.
        if (peak * gain_ > ceiling_) gain_ = ceiling_ / peak;
        for (int c = 0; c < channels_; ++c)
            frame[c] = std::clamp(frame[c] * gain_, -ceiling_, ceiling_);
    }
}

}  // namespace eng
