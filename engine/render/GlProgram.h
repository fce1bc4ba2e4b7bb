#pragma once
// Shader programs for the renderer (the GL context must be current).
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace eng {

// The fragment shader every program of the renderer ends in: the texture
// (premultiplied) times the vertex colour, from varyings vUV and vColor.
extern const char* const kTexturedFragmentShader;

// Compiles and links a program from GLSL ES 1.00 sources, its attributes bound
// to the locations given; 0 when it cannot be built (the reason is logged,
// after `what`: "" for the renderer's own, "page curl "...).
uint32_t buildProgram(const char* what, const char* vertexSource, const char* fragmentSource,
                      std::initializer_list<std::pair<uint32_t, const char*>> attributes);

}  // namespace eng
