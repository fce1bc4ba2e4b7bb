#pragma once
// What the drawing benchmarks share: the plain GL ES 2 floor's program and
// texture (nothing between the quads and GL), and the headless context they
// all draw on.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include "engine/assets/Texture.h"
#include "engine/base/Geometry.h"
#include "engine/render/egl/HeadlessContext.h"

namespace eng::bench {

// A program drawing textured, tinted quads: attributes aPos (0), aUV (1) and
// aColor (2, normalised bytes); uniform uMap maps pixels to clip space
// (xy scale, zw offset); premultiplied texture uTex.
GLuint plainSpriteProgram();
// The texture's pixels uploaded as a linear, clamped GL texture.
GLuint plainTexture(const Texture& texture);

// A headless context of `size` with the director reset to that design size;
// null, and the benchmark skipped, where there is no EGL.
Ref<HeadlessContext> openHeadless(benchmark::State& state, Size size);

}  // namespace eng::bench
