/*
 * Two distortions for GridAction, one of travelling sine waves and one of random jitter, with the
 * factories that make them. Both add offsets to `out`, which update() resets to the resting points
 * each time, so nothing builds up from frame to frame. Bad arguments are logged and replaced by 0
 * in the constructors, so distort() can use them unchecked.
 */
#include "engine/effects/GridActions.h"

#include <algorithm>
#include <cmath>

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

void GridShake::distort(float, Size size, const std::vector<Vec2>& rest, std::vector<Vec2>& out) {
    if (range_ == 0) return;
    std::uniform_int_distribution<int> jitter(-range_, range_);
    Vec2 centre{size.width / 2, size.height / 2};
    for (size_t i = 0; i < rest.size(); ++i) {
        // Braces evaluate left to right, so x always takes its random number before y. Repeatable
        // runs depend on that fixed order.
        out[i] += Vec2{float(jitter(random_)), float(jitter(random_))};
        if (depth_) {
            float z = float(jitter(random_));
            // The shift grows with the distance from the centre: at z = 3, a point 100 units to
            // the right moves 100 * 3 / 665, about 0.45 units, outwards. A negative z pulls it
            // inwards, and the centre itself stays.
            out[i] += (rest[i] - centre) * (z / kEyeDistance);
        }
    }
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
