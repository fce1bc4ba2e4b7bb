/*
 * Turns a brush number into its settings key before a flag is read or set, so a number outside
 * 1..19 counts as locked and unlock refuses it.
 */
#include "drawing/BrushStore.h"

#include "engine/base/Log.h"
#include "engine/storage/Settings.h"

namespace BrushStore {

std::string keyFor(int id) {
    if (id < 1 || id > kBrushCount) return "";
    // 64 is one below 'A' in ASCII: id 1 gives "keyA", id 19 gives 83, "keyS".
    return std::string("key") + static_cast<char>(64 + id);
}

std::vector<myBrush> read() {
    std::vector<myBrush> out;
    for (int id = 1; id <= kBrushCount; ++id)
        out.push_back({static_cast<uint8_t>(id), isUnlocked(id)});
    return out;
}

bool isUnlocked(int id) {
    std::string key = keyFor(id);
    return !key.empty() && eng::Settings::shared().getBool(key, false);
}

bool unlock(int id) {
    std::string key = keyFor(id);
    if (key.empty()) {
        eng::log("brushes: no brush %d", id);
        return false;
    }
    auto& s = eng::Settings::shared();
    s.setBool(key, true);
    s.flushLater();  // written off the drawing thread; a kill still leaves the old or new file
    return true;
}

}  // namespace BrushStore
