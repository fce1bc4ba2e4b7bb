/*
 * Turns property-list atlases into named sprite frames and keeps, for each name, the sources that
 * supply it. addAtlas loads the plist, finds its sheet texture, then parses the entries and files
 * each good one under its name and aliases through put, which frames added by hand pass through
 * too. Three maps share the state: sources by name, names by atlas, and users by atlas, the last
 * two gaining and losing an atlas together. removeAtlas undoes this work when the last user
 * leaves, so its calls must pair with those of addAtlas.
 */
#include "engine/assets/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/assets/Files.h"
#include "engine/assets/Plist.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// One parsed entry, whatever its format. The rect's size and the original size are as shown on
// screen, even when the picture is stored rotated.
struct FrameSpec {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
};

// The first of two spellings present (formats 1-2 and format 3 name the same things
// differently).
const PlistValue& either(const PlistValue& d, const char* a, const char* b) {
    // With neither key present this yields whatever d[b] gives for a missing key, which readFrame
    // tests with isNull.
    return d.has(a) ? d[a] : d[b];
}

bool finite(float v) {
    return std::isfinite(v);
}

// One entry of the frames dict, in any of the common formats 0 to 3.
std::optional<FrameSpec> readFrame(const PlistValue& f, std::string* why) {
    // The layout is told by the keys present, not by the format number in the metadata: a rect
    // string first, else separate x, y, width and height. On failure the comma expressions set
    // *why and then return nullopt, so addAtlas can log the reason.
    FrameSpec s;
    if (!f.isDict()) return *why = "not a dict", std::nullopt;
    const PlistValue& rect = either(f, "frame", "textureRect");
    if (!rect.isNull()) {
        auto r = plist::parseRect(rect.asString());
        if (!r) return *why = "bad rect \"" + rect.asString() + "\"", std::nullopt;
        s.rect = *r;
        s.rotated = either(f, "rotated", "textureRotated").asBool();
        // Stands when the entry names no source size: the picture is then taken as untrimmed.
        s.original = s.rect.size;
        const PlistValue& size = either(f, "sourceSize", "spriteSourceSize");
        if (!size.isNull()) {
            auto z = plist::parseSize(size.asString());
            if (!z) return *why = "bad source size \"" + size.asString() + "\"", std::nullopt;
            s.original = *z;
        }
        const PlistValue& offset = either(f, "offset", "spriteOffset");
        if (!offset.isNull()) {
            auto p = plist::parsePoint(offset.asString());
            if (!p) return *why = "bad offset \"" + offset.asString() + "\"", std::nullopt;
            s.offset = *p;
        } else if (f.has("sourceColorRect")) {
            // Where the trimmed picture was cut from, top-left origin: its centre offset.
            auto c = plist::parseRect(f["sourceColorRect"].asString());
            if (!c) return *why = "bad sourceColorRect", std::nullopt;
            // Turns a top-left, y-down rectangle into a centre offset with y up. For a 100x80
            // source and a cut at (10, 20) of 40x30, the cut's centre is (30, 35), so the offset
            // is (30 - 50, 40 - 35) = (-20, 5).
            s.offset = {c->midX() - s.original.width / 2, s.original.height / 2 - c->midY()};
        }
    } else if (f.has("x") && f.has("y") && f.has("width") && f.has("height")) {
        s.rect = Rect(f["x"].asDouble(), f["y"].asDouble(), f["width"].asDouble(),
                      f["height"].asDouble());
        s.offset = {float(f["offsetX"].asDouble()), float(f["offsetY"].asDouble())};
        // Old writers stored these negated.
        s.original = {std::fabs(float(f["originalWidth"].asDouble())),
                      std::fabs(float(f["originalHeight"].asDouble()))};
    } else {
        return *why = "no rect", std::nullopt;
    }
    const Rect& r = s.rect;
    // The finite tests are needed beside the sign tests, because NaN < 0 is false and would pass.
    // An empty rect of size 0 is accepted.
    if (!finite(r.origin.x) || !finite(r.origin.y) || !finite(r.size.width) ||
        !finite(r.size.height) || r.origin.x < 0 || r.origin.y < 0 || r.size.width < 0 ||
        r.size.height < 0)
        return *why = "rect out of range", std::nullopt;
    if (!finite(s.offset.x) || !finite(s.offset.y) || !finite(s.original.width) ||
        !finite(s.original.height) || s.original.width < 0 || s.original.height < 0)
        return *why = "offset or source size out of range", std::nullopt;
    // One zero side is enough to replace both, so an original of 0x50 becomes the rect's own size.
    // This also serves entries that give no usable original size.
    if (s.original.width == 0 || s.original.height == 0) s.original = r.size;
    return s;
}

// Keeps the trailing slash so a file name can be appended directly: "ui/menu.plist" gives "ui/",
// and "menu.plist" gives an empty string.
std::string folderOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

std::string sheetOf(const std::string& plistFile, const PlistValue& meta) {
    std::string tex = meta["textureFileName"].asString();
    if (tex.empty()) tex = meta["realTextureFileName"].asString();
    if (tex.empty()) {
        size_t dot = plistFile.rfind('.');
        size_t slash = plistFile.rfind('/');
        // A dot counts as an extension only after the last slash: "ui/hero.plist" becomes
        // "ui/hero.png", while "v1.2/hero" keeps its folder and becomes "v1.2/hero.png".
        bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        return (hasExt ? plistFile.substr(0, dot) : plistFile) + ".png";
    }
    if (tex.front() == '/') return tex;
    // The plist's own folder wins. For "ui/menu.plist" naming "ui/menu.png" this makes
    // "ui/ui/menu.png", and the name as written is used only if that file is absent and the plain
    // one exists.
    std::string beside = folderOf(plistFile) + tex;
    // Sheets named with their own folder already (relative to the search path).
    if (beside != tex && !Files::shared().exists(beside) && Files::shared().exists(tex)) return tex;
    // Also the answer when neither file exists, so the caller's warning names the path beside the
    // plist.
    return beside;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::shared() {
    static SpriteFrameCache cache;
    return cache;
}

bool SpriteFrameCache::addAtlas(const std::string& plistFile) {
    // A repeated load only adds a user. Nothing is read again, and the atlas's frames do not
    // become the newest source for their names.
    if (hasAtlas(plistFile)) {
        ++atlasUsers_[plistFile];
        return true;
    }
    Files& files = Files::shared();
    auto root = plist::load(plistFile);
    if (!root) return false;
    const PlistValue& frames = (*root)["frames"];
    if (!frames.isDict()) {
        logWarning("atlas: \"%s\" has no frames dict", plistFile.c_str());
        files.noteMiss(plistFile);
        return false;
    }
    const PlistValue& meta = (*root)["metadata"];
    int format = meta["format"].asInt(0);
    if (format < 0 || format > 3) {
        logWarning("atlas: \"%s\" is in format %d, not 0..3", plistFile.c_str(), format);
        files.noteMiss(plistFile);
        return false;
    }
    std::string sheet = sheetOf(plistFile, meta);
    // Fetched before any map is touched, so a failed load leaves the cache as it was and a later
    // call tries again from the start.
    Ref<Texture> texture = TextureCache::shared().get(sheet);
    if (!texture) {
        logWarning("atlas: \"%s\" has no sheet picture \"%s\"", plistFile.c_str(), sheet.c_str());
        return false;  // the sheet is counted as the miss
    }

    atlasFrames_[plistFile];  // loaded, even when it brings no frames
    atlasUsers_[plistFile] = 1;
    for (const auto& [name, entry] : frames.asDict()) {
        std::string why;
        auto parsed = readFrame(entry, &why);
        if (!parsed) {
            logWarning("atlas: \"%s\": frame \"%s\" skipped: %s", plistFile.c_str(), name.c_str(),
                       why.c_str());
            files.noteMiss(plistFile + ":" + name);
            continue;
        }
        // The rect holds the size as shown, so a rotated picture covers the sheet with its sides
        // swapped: a 10x30 frame takes up 30 across and 10 down. A frame that reaches outside is
        // only warned about and still added.
        float w = parsed->rotated ? parsed->rect.size.height : parsed->rect.size.width;
        float h = parsed->rotated ? parsed->rect.size.width : parsed->rect.size.height;
        if (parsed->rect.minX() + w > texture->width() ||
            parsed->rect.minY() + h > texture->height())
            logWarning("atlas: \"%s\": frame \"%s\" reaches outside its %dx%d sheet",
                       plistFile.c_str(), name.c_str(), texture->width(), texture->height());
        put(name, plistFile,
            SpriteFrame::make(texture, parsed->rect, parsed->rotated, parsed->offset,
                              parsed->original, name));
        // Each alias gets a SpriteFrame of its own, so that name() answers with the alias. All of
        // them share the one sheet texture.
        for (const PlistValue& alias : entry["aliases"].asArray()) {
            std::string other = alias.asString();
            if (other.empty() || other == name) continue;
            put(other, plistFile,
                SpriteFrame::make(texture, parsed->rect, parsed->rotated, parsed->offset,
                                  parsed->original, other));
        }
    }
    return true;
}

void SpriteFrameCache::put(const std::string& name, const std::string& atlas,
                           Ref<SpriteFrame> frame) {
    // The back of the list is the source shown. An atlas, or the empty name used for frames added
    // by hand, holds at most one source per name, so putting it again replaces the old frame and
    // makes it the newest.
    std::vector<Source>& sources = frames_[name];
    auto same = std::find_if(sources.begin(), sources.end(),
                             [&](const Source& s) { return s.atlas == atlas; });
    // Must be worked out before the erase, which invalidates the iterator. It keeps a name from
    // being listed twice for its atlas, as when an alias repeats another entry's name.
    bool known = same != sources.end();
    if (known) sources.erase(same);
    sources.push_back({atlas, std::move(frame)});
    if (!atlas.empty() && !known) atlasFrames_[atlas].push_back(name);
}

bool SpriteFrameCache::hasAtlas(const std::string& plistFile) const {
    return atlasFrames_.count(plistFile) != 0;
}

// Only this atlas's sources go. The sheet itself stays in TextureCache until it is removed or
// purged there.
void SpriteFrameCache::removeAtlas(const std::string& plistFile) {
    auto atlas = atlasFrames_.find(plistFile);
    if (atlas == atlasFrames_.end()) return;
    if (--atlasUsers_[plistFile] > 0) return;
    atlasUsers_.erase(plistFile);
    for (const std::string& name : atlas->second) {
        auto it = frames_.find(name);
        if (it == frames_.end()) continue;
        std::erase_if(it->second, [&](const Source& s) { return s.atlas == plistFile; });
        // Empty lists must not stay behind: has() and size() count keys, and frame() takes back()
        // without a check.
        if (it->second.empty()) frames_.erase(it);
    }
    // Comes last, because the loop above walks the list of names stored in this entry.
    atlasFrames_.erase(atlas);
}

void SpriteFrameCache::add(const std::string& name, Ref<SpriteFrame> frame) {
    if (!frame) {
        log("frames: null frame for \"%s\" ignored", name.c_str());
        return;
    }
    put(name, "", std::move(frame));
}

Ref<SpriteFrame> SpriteFrameCache::frame(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) {
        logWarning("frames: no frame \"%s\" in the loaded atlases", name.c_str());
        Files::shared().noteMiss(name);
        return {};
    }
    return it->second.back().frame;
}

bool SpriteFrameCache::has(const std::string& name) const {
    return frames_.count(name) != 0;
}

// User counts go as well, so a removeAtlas still owed from before does nothing, unless the atlas
// has been loaded again since.
void SpriteFrameCache::clear() {
    frames_.clear();
    atlasFrames_.clear();
    atlasUsers_.clear();
}

std::vector<std::string> SpriteFrameCache::atlases() const {
    std::vector<std::string> names;
    for (const auto& [file, frames] : atlasFrames_) names.push_back(file);
    return names;
}

std::vector<std::string> SpriteFrameCache::framesOf(const std::string& plistFile) const {
    auto it = atlasFrames_.find(plistFile);
    return it == atlasFrames_.end() ? std::vector<std::string>{} : it->second;
}

}  // namespace eng
