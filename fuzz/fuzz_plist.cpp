// The property-list reader and the sprite-frame atlas built on it: any text is
// a parse error or a value, and any atlas loads, is refused, or skips frames.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/assets/Files.h"
#include "engine/assets/Image.h"
#include "engine/assets/Plist.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/trace/Trace.h"

namespace {

// Reads every value the way the app's readers do.
void walk(const eng::PlistValue& v, int depth) {
    fuzz::check(depth <= 1000, "nesting deeper than the reader allows");
    v.asDouble(0);
    v.asInt(0);
    v.asBool(false);
    const std::string text = v.asString();
    eng::plist::parseRect(text);
    eng::plist::parsePoint(text);
    eng::plist::parseSize(text);
    for (const auto& item : v.asArray()) walk(item, depth + 1);
    for (const auto& [key, item] : v.asDict()) walk(item, depth + 1);
}

void setUp() {
    fuzz::quiet();
    eng::Files::shared().setSearchPaths({fuzz::folder()});
    // A real sheet, so frames are read whatever the atlas names.
    std::vector<uint8_t> rgba(64 * 32 * 4, 255), png;
    if (!eng::image::encodePng(64, 32, rgba, &png)) std::abort();
    fuzz::write(fuzz::folder() + "atlas.png", png.data(), png.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (auto root = eng::plist::parse(text, &error)) walk(*root, 0);

    fuzz::write(fuzz::folder() + "atlas.plist", data, size);
    auto& frames = eng::SpriteFrameCache::shared();
    if (frames.addAtlas("atlas.plist")) {
        for (const std::string& name : frames.framesOf("atlas.plist")) frames.frame(name);
        frames.removeAtlas("atlas.plist");
    }
    fuzz::check(!frames.hasAtlas("atlas.plist"), "an atlas stayed after its removal");
    eng::Files::shared().resetMisses();
    eng::Trace::shared().clear();
    return 0;
}
