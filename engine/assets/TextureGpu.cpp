// The GPU side of textures: pictures that live only on the GPU, and the hand-over
// of a dead texture's GPU name to the renderer that made it, which deletes it at
// the end of its next frame (a texture may be released on any thread; GL may
// only be called on the drawing one).
#include <algorithm>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/assets/Texture.h"

namespace eng {

namespace {

// Names left by renderers that no longer draw would pile up: past this many
// the oldest are forgotten (they belong to contexts that are gone).
constexpr size_t kMaxPending = 4096;

std::mutex& lock() {
    static std::mutex* m = new std::mutex;  // textures may die during static destruction
    return *m;
}
std::vector<Texture::Released>& pending() {
    static auto* list = new std::vector<Texture::Released>;
    return *list;
}

#if defined(__GLIBC__)
// Pictures are megabytes each and come and go with the screens. glibc would
// start keeping such blocks in its heap after the first few are freed, and the
// heap then only grows; a fixed threshold gives every one back when freed.
// The files read for them (tens to hundreds of kilobytes) come and go too:
// in the drawing thread's heap, between what a screen keeps, they leave free
// space behind that the heap cannot give back, a few megabytes over twenty
// visits of a game. From 64 KB on, a block is mapped on its own instead.
[[maybe_unused]] const bool kPictureBuffersReturn = [] { return mallopt(M_MMAP_THRESHOLD, 64 << 10) == 1; }();
#endif

}  // namespace

Ref<Texture> Texture::onGpu(int width, int height, std::string label) {
    if (width < 1 || height < 1) return {};
    Ref<Texture> t = make<Texture>();
    t->width_ = width;
    t->height_ = height;
    t->label_ = std::move(label);
    t->decoded_ = true;  // there is nothing to decode
    t->gpuOnly_ = true;
    return t;
}

Texture::~Texture() {
    if (!gpuName) return;
    std::lock_guard<std::mutex> hold(lock());
    auto& list = pending();
    if (list.size() >= kMaxPending) list.erase(list.begin(), list.begin() + kMaxPending / 2);
    list.push_back({gpuName, gpuGeneration, this});
}

std::vector<Texture::Released> Texture::takeReleased(uint32_t generation) {
    std::vector<Released> mine;
    std::lock_guard<std::mutex> hold(lock());
    auto& list = pending();
    if (list.empty()) return mine;
    auto rest = std::stable_partition(list.begin(), list.end(), [generation](const Released& r) {
        return r.generation != generation;
    });
    mine.assign(rest, list.end());
    list.erase(rest, list.end());
    return mine;
}

}  // namespace eng
