#pragma once
// Whole numbers from text (a command line, a script, a page's address). They
// are read as 64-bit numbers on every target, so a range up to 4294967295 (a
// seed) holds where `long` is 32 bits: wasm32 and 32-bit phones.
#include <cstdint>
#include <string>

namespace eng {

// `text` as a decimal number in [min, max]; false (out untouched) for an empty
// text, trailing characters, an overflow or a value out of the range. Leading
// blanks and a sign are taken, as strtol takes them.
bool parseInteger(const std::string& text, int64_t min, int64_t max, int64_t* out);

}  // namespace eng
