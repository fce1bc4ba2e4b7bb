#pragma once
// Colours: 8-bit RGB (node tints), 8-bit RGBA and float RGBA (particles,
// clear colours); white unless set.
#include <cstdint>

namespace eng {

struct Color3 {
    uint8_t r = 255, g = 255, b = 255;
    // Four bytes, so a colour travels as one word: three bytes are put
    // together through memory, and reading them back stalls the caller.
    uint8_t unused = 0;
    constexpr bool operator==(const Color3&) const = default;
    static constexpr Color3 white() { return {255, 255, 255}; }
    static constexpr Color3 black() { return {0, 0, 0}; }
};

struct Color4 {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

}  // namespace eng
