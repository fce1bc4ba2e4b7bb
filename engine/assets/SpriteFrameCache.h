#pragma once
// Frames of loaded atlases by name. Atlases are property-list files naming a
// sheet picture; removing an atlas by file removes the frames it brought.
//
// A name may come from several sources (atlases, or add() by hand): the newest
// one is shown, and removing an atlas falls back to the newest source left, so
// a name stays until the last atlas that brought it is removed.
#include <map>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"

namespace eng {

class SpriteFrameCache {
  public:
    static SpriteFrameCache& shared();
    // Loads the atlas once and counts its users: each addAtlas needs a removeAtlas
    // before the frames go, so a page built before the old page's teardown keeps
    // the atlases they share. False
    // (logged, counted as a miss) when the plist or its sheet is missing or malformed.
    // The sheet is the metadata's textureFileName taken in the plist's folder, else
    // the plist's name with .png. Frame entries of formats 0 to 3 are read; a broken
    // entry is skipped (logged, counted as a miss) and the rest are kept.
    bool addAtlas(const std::string& plistFile);
    bool hasAtlas(const std::string& plistFile) const;
    void removeAtlas(const std::string& plistFile);
    // A frame by hand (not owned by any atlas); kept until clear().
    void add(const std::string& name, Ref<SpriteFrame> frame);
    // The frame, or null (logged, counted as a miss).
    Ref<SpriteFrame> frame(const std::string& name);
    bool has(const std::string& name) const;
    void clear();
    size_t size() const { return frames_.size(); }
    std::vector<std::string> atlases() const;
    // The names an atlas brought (empty when it is not loaded).
    std::vector<std::string> framesOf(const std::string& plistFile) const;

  private:
    struct Source {
        std::string atlas;  // "" when added by hand
        Ref<SpriteFrame> frame;
    };
    void put(const std::string& name, const std::string& atlas, Ref<SpriteFrame> frame);

    std::map<std::string, std::vector<Source>> frames_;  // oldest source first
    std::map<std::string, std::vector<std::string>> atlasFrames_;
    std::map<std::string, int> atlasUsers_;
};

}  // namespace eng
