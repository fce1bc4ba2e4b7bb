#pragma once
// A peak limiter for the mixed stream, in floats (full scale 1). Narration
// over music over effects can add up past full scale, where a fixed-point mix
// clips. Samples pass as they are while they stay under the ceiling; when one
// would pass it the gain drops at once, just enough, and comes back over the
// release time, so no sample ever leaves above the ceiling and quiet sounds
// keep their level.
#include <cstddef>

namespace eng {

class Limiter {
  public:
    static constexpr float kCeiling = 0.89f;  // about -1 dB below full scale

    // `rate` frames a second of `channels` interleaved samples.
    Limiter(int rate, int channels, float ceiling = kCeiling, float releaseSeconds = 0.25f);
    // In place; what is not a number becomes silence.
    void process(float* samples, size_t frames);
    float gain() const { return gain_; }
    int channels() const { return channels_; }

  private:
    int channels_;
    float ceiling_;
    float release_;  // the share of the way back to 1 the gain goes each frame
    float gain_ = 1;
};

}  // namespace eng
