#include "engine/effects/GridActions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/base/Log.h"

namespace eng {

GridWaves::GridWaves(double duration, GridSize grid, int waves, float amplitude, bool horizontal,
                     bool vertical)
    : GridAction(duration, grid),
      waves_(waves),
      amplitude_(amplitude),
      horizontal_(horizontal),
      vertical_(vertical) {
    if (waves_ < 0) {
        log("grid: %d waves; using 0", waves_);
        waves_ = 0;
    }
    // An infinite or NaN amplitude would spread through the sines into the point positions.
    if (!std::isfinite(amplitude_)) {
        log("grid: wave amplitude is not a number; using 0");
        amplitude_ = 0;
    }
}

void GridWaves::distort(float t, Size size, const std::vector<Vec2>& rest, std::vector<Vec2>& out) {
    constexpr float kRamp = 0.1f;
    // With a ramp of 0.1, t = 0.05 gives 0.5, the middle of the run gives 1, and t = 0.95 gives
    // 0.5 again.
    float envelope = std::min({1.0f, t / kRamp, (1 - t) / kRamp});
    float a = amplitude_ * std::max(0.0f, envelope);
    float phase = 2 * kPi * float(waves_) * t;
    // A point's ripple follows only its column (rows ripple) or only its row
    // (columns ripple): one sine a column and one a row.
    const size_t columns = size_t(grid().columns) + 1, rows = size_t(grid().rows) + 1;
    if (rest.size() != columns * rows) return;
    // For a 10 x 10 grid rippling both ways this takes 11 + 11 sines instead of two for each of
    // the 121 points.
    across_.assign(columns, 0);
    down_.assign(rows, 0);
    if (horizontal_)
        for (size_t c = 0; c < columns; ++c)
            across_[c] = a * std::sin(phase + 2 * kPi * rest[c].x / size.width);
    // rest[r * columns] is the first point of row r, and its y is shared by the whole row.
    if (vertical_)
        for (size_t r = 0; r < rows; ++r)
            down_[r] = a * std::sin(phase + 2 * kPi * rest[r * columns].y / size.height);
    for (size_t r = 0, i = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c, ++i) {
            if (horizontal_) out[i].y += across_[c];
            if (vertical_) out[i].x += down_[r];
        }
}

GridShake::GridShake(double duration, GridSize grid, int range, bool depth)
    : GridAction(duration, grid), range_(range), depth_(depth) {
    if (range_ < 0) {
        log("grid: shake range %d; using 0", range_);
        range_ = 0;
    }
}

void GridShake::start(Node* target) {
    random_.seed(1);
    GridAction::start(target);
}

namespace {

// The multiplier's powers 1..8, modulo 2^31 - 1.
constexpr std::array<uint64_t, 8> kPowers = [] {
    std::array<uint64_t, 8> p{};
    uint64_t a = 1;
    for (uint64_t& q : p) q = a = a * 48271 % 2147483647;
    return p;
}();

}  // namespace

void GridShake::Random::refill() {
    const uint64_t x = x_;
    for (int k = 0; k < kBlock; ++k) block_[k] = times(x, kPowers[size_t(k)]);
    x_ = block_[kBlock - 1];
    at_ = 0;
}

// std::uniform_int_distribution<int>(-range, range) over minstd_rand's numbers,
// draw for draw. The standard library's own (GCC's, for a span of values
// smaller than the generator's) scales a draw down by a division, keeping only
// draws below a whole multiple of the span; here the division by that fixed
// divisor is a multiplication, made exact. Elsewhere the library's own is used.
struct GridShake::Jitter {
    explicit Jitter(int range) : low(-range) {
        constexpr uint64_t kDrawn = GridShake::Random::max() - GridShake::Random::min();
        const uint64_t span = 2 * uint64_t(range);
#if defined(__GLIBCXX__)
        fast = span < kDrawn;
#endif
        if (!fast) return;
        scaling = kDrawn / (span + 1);
        past = (span + 1) * scaling;
        reciprocal = (uint64_t(1) << 32) / scaling;
    }
    bool takes(uint32_t number) const { return uint64_t(number) - GridShake::Random::min() < past; }
    float map(uint32_t number) const {
        uint64_t drawn = uint64_t(number) - GridShake::Random::min();
        // At most one short of the quotient.
        uint64_t q = (drawn * reciprocal) >> 32;
        q += (q + 1) * scaling <= drawn;
        return float(int(int64_t(q) + low));
    }

    int64_t low;
    bool fast = false;
    uint64_t scaling = 1, past = 0, reciprocal = 0;
};

void GridShake::distort(float, Size size, const std::vector<Vec2>& rest, std::vector<Vec2>& out) {
    if (range_ == 0) return;
    const size_t n = std::min(rest.size(), out.size());
    const size_t each = depth_ ? 3 : 2;  // x, y (and z), drawn in that order
    jitter_.resize(n * each);
    float* drawn = jitter_.data();
    const Jitter jitter(range_);
    if (jitter.fast) {
        random_.draw(jitter, drawn, jitter_.size());
    } else {
        std::uniform_int_distribution<int> library(-range_, range_);
        for (float& d : jitter_) d = float(library(random_));
    }
    Vec2 centre{size.width / 2, size.height / 2};
    for (size_t i = 0; i < n; ++i, drawn += each) {
        out[i] += Vec2{drawn[0], drawn[1]};
        if (depth_) out[i] += (rest[i] - centre) * (drawn[2] / kEyeDistance);
    }
}

void GridShake::Random::draw(const Jitter& jitter, float* out, size_t n) {
    size_t made = 0;
    int at = at_;
    while (made < n) {
        if (at == kBlock) {
            refill();
            at = 0;
            // Mostly all eight are taken: mapped at once, none waiting on another.
            if (n - made >= size_t(kBlock)) {
                bool all = true;
                for (int k = 0; k < kBlock; ++k) all &= jitter.takes(block_[k]);
                if (all) {
                    for (int k = 0; k < kBlock; ++k) out[made + size_t(k)] = jitter.map(block_[k]);
                    made += kBlock;
                    at = kBlock;
                    continue;
                }
            }
        }
        // A number the distribution does not take is passed over: the next
        // one stands in for it, as drawing again would have it.
        for (; at < kBlock && made < n; ++at)
            if (jitter.takes(block_[at])) out[made++] = jitter.map(block_[at]);
    }
    at_ = at;
}

namespace act {

Ref<GridAction> gridWaves(float duration, GridSize grid, int waves, float amplitude,
                          bool horizontal, bool vertical) {
    return make<GridWaves>(duration, grid, waves, amplitude, horizontal, vertical);
}

Ref<GridAction> gridShake(float duration, GridSize grid, int range, bool depth) {
    return make<GridShake>(duration, grid, range, depth);
}

}  // namespace act

}  // namespace eng
