#pragma once
// printf-style formatting into a std::string of whatever length the text needs.
#include <cstdarg>
#include <string>

#include "engine/base/Log.h"

namespace eng {

std::string format(const char* pattern, ...) ENG_PRINTF(1, 2);
std::string formatList(const char* pattern, va_list args);

}  // namespace eng
