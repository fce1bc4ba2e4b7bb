// The settings store's load: any file is read, or moved aside byte for byte
// with the store starting empty; whatever was read flushes and reads back.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "engine/storage/Settings.h"
#include "engine/trace/Trace.h"

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (fuzz::quiet(), true);
    (void)ready;
    const fs::path dir = fuzz::folder() + "store";
    // An empty folder for each input makes the numbers of the moved files predictable: the first
    // is always 1.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "settings.json").string();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::write(path, data, size);

    eng::Settings s(path);
    // The first getter triggers the load. The results don't matter; the calls try each type
    // against whatever the file holds.
    s.getBool("keyA", true);
    s.getInt("firstTime", 0);
    s.getFloat("volume", 0.5f);
    s.getString("name", "");
    // Loading takes the file away only by moving it aside, so a missing path means that the input
    // was judged damaged.
    if (!fs::exists(path)) {
        fuzz::check(slurp(dir / "settings.json.damaged-1") == bytes,
                    "a damaged file was not kept byte for byte");
        fuzz::check(!s.contains("keyA"), "a damaged file left values behind");
    }
    s.setInt("fuzz", 7);
    fuzz::check(s.flush(), "a flush failed");
    // A second store shares no memory with the first, so the 7 can only come from the file.
    eng::Settings again(path);
    fuzz::check(again.getInt("fuzz", 0) == 7, "a flushed value did not read back");
    // A damaged input already took number 1, so a rejected flush would show up as number 2.
    fuzz::check(!fs::exists(dir / "settings.json.damaged-2"), "a flushed file was damaged");
    eng::Trace::shared().clear();
    return 0;
}
