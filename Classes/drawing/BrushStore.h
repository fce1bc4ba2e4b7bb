#pragma once
// Which of the 19 canvas brushes are unlocked, persisted in the settings store
// as one bool per brush: "keyA" for brush 1 … "keyS" for brush 19. Keys are only
// ever set to true.
#include <cstdint>
#include <string>
#include <vector>

struct myBrush {
    uint8_t id = 0;  // 1..19
    bool unlocked = false;
};

namespace BrushStore {

inline constexpr int kBrushCount = 19;

// "keyA" … "keyS"; "" outside 1..19.
std::string keyFor(int id);
// A snapshot of all 19 in id order.
std::vector<myBrush> read();
bool isUnlocked(int id);
// Sets the brush's key to true and flushes (the store's thread writes it); false
// (and nothing written) outside 1..19.
bool unlock(int id);

// The canvas has been visited before.
inline constexpr const char* kFirstTimeKey = "firstTime";

}  // namespace BrushStore
