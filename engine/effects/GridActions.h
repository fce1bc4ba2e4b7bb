#pragma once
// The grid distortions and their factories:
//
//   mud->run(act::gridWaves(5, {10, 10}, 2, 5, true, true));
//   beak->run(act::sequence(act::delay(0.2f), act::gridShake(1, {10, 10}, 3, true)));
#include <cstdint>
#include <random>
#include <vector>

#include "engine/effects/GridAction.h"

namespace eng {

// Sine waves running through the picture. Horizontal: the rows ripple (points
// move up and down with x); vertical: the columns ripple (points move sideways
// with y). One wavelength spans the node; `waves` is how many times the ripple
// goes by over the duration. The amplitude eases in and out over the first and
// last tenth, so the picture neither jumps at the start nor at the end.
class GridWaves : public GridAction {
  public:
    GridWaves(double duration, GridSize grid, int waves, float amplitude, bool horizontal,
              bool vertical);
    int waves() const { return waves_; }
    float amplitude() const { return amplitude_; }

  protected:
    void distort(float t, Size size, const std::vector<Vec2>& rest,
                 std::vector<Vec2>& out) override;

  private:
    int waves_;
    float amplitude_;
    bool horizontal_, vertical_;
    std::vector<float> across_, down_;  // this frame's ripple per column and per row
};

// Every point jitters by up to `range` units each frame; with depth shaking the
// points also move towards or away from the eye, which grows or shrinks the
// picture around its centre a little. The jitter comes from the action's own
// generator, seeded at each start, so runs repeat exactly.
class GridShake : public GridAction {
  public:
    GridShake(double duration, GridSize grid, int range, bool depth);
    int range() const { return range_; }
    bool depth() const { return depth_; }
    void start(Node* target) override;

    // How far the eye is from the picture, in design units.
    static constexpr float kEyeDistance = 665;

    // Maps the generator's numbers onto -range..range as the standard distribution does.
    struct Jitter;
    // minstd_rand's numbers (the standard fixes them), the same ones in the
    // same order, worked out eight at a time: each of the eight is the last
    // one times a power of the multiplier, so they do not wait on one another.
    class Random {
      public:
        using result_type = uint32_t;
        static constexpr result_type min() { return 1; }
        static constexpr result_type max() { return kModulus - 1; }
        void seed(uint32_t s) {
            x_ = s % kModulus;
            if (x_ == 0) x_ = 1;
            at_ = kBlock;
        }
        result_type operator()() {
            if (at_ == kBlock) refill();
            return block_[at_++];
        }
        // n draws of the jitter, as many calls of it would make them.
        void draw(const Jitter& jitter, float* out, size_t n);

      private:
        static constexpr uint32_t kModulus = 2147483647;
        static constexpr int kBlock = 8;
        // x times c modulo 2^31 - 1, both below it: the high bits folded onto the low ones.
        static uint32_t times(uint64_t x, uint64_t c) {
            uint64_t p = x * c;
            uint64_t r = (p & kModulus) + (p >> 31);
            return uint32_t(r - (r >= kModulus ? kModulus : 0));
        }
        void refill();
        uint32_t x_ = 1;  // the last number made
        int at_ = kBlock;
        uint32_t block_[kBlock] = {};
    };

  protected:
    void distort(float t, Size size, const std::vector<Vec2>& rest,
                 std::vector<Vec2>& out) override;

  private:
    int range_;
    bool depth_;
    Random random_;
    std::vector<float> jitter_;  // this frame's draws
};

namespace act {
Ref<GridAction> gridWaves(float duration, GridSize grid, int waves, float amplitude,
                          bool horizontal, bool vertical);
Ref<GridAction> gridShake(float duration, GridSize grid, int range, bool depth);
}  // namespace act

}  // namespace eng
