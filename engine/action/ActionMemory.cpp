#include "engine/action/ActionMemory.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace eng::actionMemory {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitizer watches every block on the general heap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

// Actions hold nothing aligned wider than a pointer or a double.
constexpr size_t kGrain = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);
constexpr size_t kLargest = 512, kChunk = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock;  // actions may be made and dropped off the drawing thread
    FreeBlock* free[kLargest / kGrain + 1] = {};
    char* at = nullptr;
    char* end = nullptr;
};

Pool& pool() {
    static Pool* p = new Pool;  // actions may outlive static destruction
    return *p;
}

size_t sizeClass(size_t bytes) {
    return (bytes + kGrain - 1) / kGrain;
}

}  // namespace

void* take(size_t bytes) {
    if (!kPooled || bytes > kLargest) return ::operator new(bytes);
    size_t c = sizeClass(bytes);
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    if (FreeBlock* b = p.free[c]) {
        p.free[c] = b->next;
        return b;
    }
    size_t size = c * kGrain;
    if (size_t(p.end - p.at) < size) {
        // The rest of the old chunk is left unused: less than one block.
        p.at = static_cast<char*>(::operator new(kChunk));
        p.end = p.at + kChunk;
    }
    void* block = p.at;
    p.at += size;
    return block;
}

void give(void* block, size_t bytes) {
    if (!block) return;
    if (!kPooled || bytes > kLargest) return ::operator delete(block);
    size_t c = sizeClass(bytes);
    Pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    auto* b = static_cast<FreeBlock*>(block);
    b->next = p.free[c];
    p.free[c] = b;
}

}  // namespace eng::actionMemory
