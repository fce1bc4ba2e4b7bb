#pragma once
// Textures by file name, shared; purgeUnused() drops those nothing else holds.
#include <map>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"

namespace eng {

class TextureCache {
  public:
    static TextureCache& shared();
    // Loads once; null (logged, counted as a miss) when missing or undecodable.
    Ref<Texture> get(const std::string& file);
    bool contains(const std::string& file) const;
    void remove(const std::string& file);
    // Removes every texture that only the cache holds; returns how many.
    int purgeUnused();
    void clear();
    size_t size() const { return textures_.size(); }
    std::vector<std::string> files() const;
    // Every cached texture (for the renderer to re-upload after a context loss).
    std::vector<Ref<Texture>> all() const;

  private:
    std::map<std::string, Ref<Texture>> textures_;
};

}  // namespace eng
