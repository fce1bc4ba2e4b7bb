#pragma once
// Shader programs for the renderer (the GL context must be current).
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace eng {

// Compiles and links a program from GLSL ES 1.00 sources, its attributes bound
// to the locations given; 0 when it cannot be built (the reason is logged,
// after `what`: "" for the renderer's own, "page curl "...).
uint32_t buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                      std::initializer_list<std::pair<uint32_t, const char*>> attributes);

}  // namespace eng
