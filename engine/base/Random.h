#pragma once
// The one random source: 32-bit numbers, seeded from the OS unless a test seeds it.
#include <cstdint>
#include <random>

namespace eng {

class Random {
  public:
    static Random& shared();
    uint32_t next();
    void seed(uint32_t value);
    void seedFromOS();
    // next() % range; 0 for range 0.
    uint32_t below(uint32_t range);

  private:
    Random();
    std::mt19937 gen_;
};

}  // namespace eng
