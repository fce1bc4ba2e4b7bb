/*
 * Draws from one shared Mersenne Twister, seeded by std::random_device on first use; a fixed
 * seed() makes the sequence repeat.
 */
#include "engine/base/Random.h"

namespace eng {

Random& Random::shared() {
    static Random r;
    return r;
}

Random::Random() {
    seedFromOS();
}

uint32_t Random::next() {
    return static_cast<uint32_t>(gen_());
}

void Random::seed(uint32_t value) {
    gen_.seed(value);
}

void Random::seedFromOS() {
    std::random_device rd;
    gen_.seed(rd());
}

uint32_t Random::below(uint32_t range) {
    return range == 0 ? 0 : next() % range;
}

}  // namespace eng
