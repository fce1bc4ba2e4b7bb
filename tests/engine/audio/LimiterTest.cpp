// The mix's limiter: nothing leaves above its ceiling however much adds up,
// what stays under it passes untouched, and the gain comes back after a peak.
#include "engine/audio/Limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using eng::Limiter;

namespace {

constexpr int kRate = 44100;

// `seconds` of stereo: the sum of sines of the given amplitudes.
std::vector<float> tones(std::initializer_list<float> amplitudes, double seconds) {
    // Samples are interleaved left and right, so there are two floats per frame: 0.5 s gives 22050
    // frames and 44100 floats.
    std::vector<float> out(size_t(seconds * kRate) * 2);
    for (size_t f = 0; f < out.size() / 2; ++f) {
        float v = 0;
        int k = 0;
        // k steps once per amplitude, so {0.4, 0.4} sums sines of 220 and 330 Hz and can never
        // exceed 0.8.
        for (float a : amplitudes)
            v += a * float(std::sin(2 * M_PI * (220 + 110 * k++) * f / kRate));
        out[2 * f] = out[2 * f + 1] = v;
    }
    return out;
}

// `from` counts floats, not frames.
float peak(const std::vector<float>& s, size_t from = 0) {
    float p = 0;
    for (size_t i = from; i < s.size(); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

}  // namespace

TEST(Limiter, NothingLeavesAboveTheCeilingAndQuietSoundPassesAsItIs) {
    const struct {
        const char* name;
        std::vector<float> in;
        bool untouched;
    } cases[] = {
        {"a quiet clip", tones({0.3f}, 0.5), true},
        {"music and a voice under the ceiling", tones({0.4f, 0.4f}, 0.5), true},
        {"music, narration and two effects", tones({0.9f, 0.8f, 0.7f, 0.9f}, 0.5), false},
        {"far past full scale", tones({8.0f}, 0.5), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> out = c.in;
        // A new limiter for each case, so gain pulled down by a loud one cannot colour the next.
        Limiter limiter(kRate, 2);
        limiter.process(out.data(), out.size() / 2);
        EXPECT_LE(peak(out), Limiter::kCeiling);
        if (c.untouched) {
            // Exact equality: under the ceiling, not even rounding may alter a sample.
            EXPECT_EQ(out, c.in);
        } else {
            // Without this lower bound, a limiter that muted everything would pass the ceiling
            // check.
            EXPECT_GT(peak(out), Limiter::kCeiling * 0.99f) << "still as loud as it may be";
        }
        for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << "balance kept";
    }
}

TEST(Limiter, TheGainComesBackAfterAPeakAndBadSamplesAreSilence) {
    Limiter limiter(kRate, 2);
    std::vector<float> loud = tones({3.0f}, 0.2);
    limiter.process(loud.data(), loud.size() / 2);
    // A peak of 3.0 only fits under the ceiling at a gain of kCeiling / 3.
    EXPECT_LT(limiter.gain(), 0.5f);
    std::vector<float> quiet = tones({0.3f}, 2.0);
    const std::vector<float> before = quiet;
    limiter.process(quiet.data(), quiet.size() / 2);
    EXPECT_GT(limiter.gain(), 0.99f);
    // An index in floats: 88200 of 176400, the start of the second second. The first is left out
    // because the gain is still recovering there.
    const size_t lastHalf = quiet.size() / 2;
    EXPECT_NEAR(peak(quiet, lastHalf), peak(before, lastHalf), 0.01f);

    // Two stereo frames: NaN with +infinity, then -infinity with 0.5. The finite sample shares its
    // frame with a bad one and must still come out no louder than it went in.
    float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                   -std::numeric_limits<float>::infinity(), 0.5f};
    limiter.process(odd, 2);
    EXPECT_EQ(odd[0], 0.0f);
    EXPECT_EQ(odd[1], 0.0f);
    EXPECT_EQ(odd[2], 0.0f);
    EXPECT_LE(std::fabs(odd[3]), 0.5f);
}
