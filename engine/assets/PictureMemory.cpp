#include "engine/assets/PictureMemory.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace eng::image {

void roomForPixels(std::vector<uint8_t>& buffer, size_t bytes) {
    buffer.clear();
    buffer.reserve(bytes);  // taken now, touched only by the resize below
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Only whole huge pages inside the buffer: the rest stays as it is. A
    // kernel without them says no, and nothing changes.
    const auto start = reinterpret_cast<uintptr_t>(buffer.data());
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (bytes >= kHugePage && end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
    buffer.resize(bytes);
}

}  // namespace eng::image
