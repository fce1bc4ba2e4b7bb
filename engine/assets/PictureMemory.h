#pragma once
// Memory for a decoded picture. A picture is megabytes taken fresh from the
// system (see TextureGpu.cpp), and touching each of its 4 KB pages for the
// first time costs the kernel more than decoding into it; where the kernel
// offers huge pages on request, the picture asks for them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::image {

// Sets `buffer` to `bytes` zeros in memory of its own.
void roomForPixels(std::vector<uint8_t>& buffer, size_t bytes);

}  // namespace eng::image
