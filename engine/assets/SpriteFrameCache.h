#pragma once
// Frames of loaded atlases by name. Atlases are property-list files naming a
// sheet picture; removing an atlas by file removes the frames it brought.
#include <map>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"

namespace eng {

class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();
    // Loads the atlas (once); false (logged, counted as a miss) when missing or malformed.
    // The sheet is the metadata's textureFileName (next to the plist), else the plist's
    // name with .png.
    bool addAtlas(const std::string& plistFile);
    bool hasAtlas(const std::string& plistFile) const;
    void removeAtlas(const std::string& plistFile);
    void add(const std::string& name, Ref<SpriteFrame> frame);
    // The frame, or null (logged, counted as a miss).
    Ref<SpriteFrame> frame(const std::string& name);
    bool has(const std::string& name) const;
    void clear();
    size_t size() const { return frames_.size(); }
    std::vector<std::string> atlases() const;

private:
    std::map<std::string, Ref<SpriteFrame>> frames_;
    std::map<std::string, std::vector<std::string>> atlasFrames_;
};

}  // namespace eng
