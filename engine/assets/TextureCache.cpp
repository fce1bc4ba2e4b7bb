/*
 * Keeps one shared texture per file name, so repeated get() calls for a name return the same
 * object while it stays cached. The key is the name as given, not the resolved path, so two
 * spellings of one file make two entries.
 */
#include "engine/assets/TextureCache.h"

namespace eng {

TextureCache& TextureCache::shared() {
    static TextureCache cache;
    return cache;
}

Ref<Texture> TextureCache::get(const std::string& file) {
    auto it = textures_.find(file);
    if (it != textures_.end()) return it->second;
    // A failed load is not remembered: the file may appear later (a download).
    Ref<Texture> t = Texture::fromFile(file);
    if (t) textures_.emplace(file, t);
    return t;
}

bool TextureCache::contains(const std::string& file) const {
    return textures_.count(file) != 0;
}

// Drops only the cache's own reference: holders keep their texture, and the next get() loads a
// separate one.
void TextureCache::remove(const std::string& file) {
    textures_.erase(file);
}

int TextureCache::purgeUnused() {
    int dropped = 0;
    for (auto it = textures_.begin(); it != textures_.end();) {
        // A count of 1 is the map's own reference, so nobody else holds this texture.
        if (it->second->refCount() == 1) {
            it = textures_.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

void TextureCache::clear() {
    textures_.clear();
}

std::vector<std::string> TextureCache::files() const {
    std::vector<std::string> names;
    names.reserve(textures_.size());
    for (const auto& [name, t] : textures_) names.push_back(name);
    return names;
}

std::vector<Ref<Texture>> TextureCache::all() const {
    std::vector<Ref<Texture>> list;
    list.reserve(textures_.size());
    for (const auto& [name, t] : textures_) list.push_back(t);
    return list;
}

}  // namespace eng
