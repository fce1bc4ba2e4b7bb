/*
 * Makes textures from files or from ready pixels, and puts off decoding a file until its pixels
 * are wanted. fromFile stores only the size and the resolved path; pixels() then decodes on first
 * use, or another thread decodes and adoptDecoded takes the result. decoded_ marks the decode as
 * settled, whether it worked or not, so it is tried and reported once.
 */
#include "engine/assets/Texture.h"

#include <utility>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"

namespace eng {

namespace {
bool bufferFits(int width, int height, size_t bytes) {
    // The sign tests come first because a negative side would turn into a huge number when cast to
    // size_t. A 2x3 picture needs exactly 24 bytes.
    return width > 0 && height > 0 && width <= image::kMaxSide && height <= image::kMaxSide &&
           bytes == size_t(width) * size_t(height) * 4;
}
}  // namespace

Ref<Texture> Texture::fromFile(const std::string& name) {
    Files& files = Files::shared();
    std::string path = files.fullPath(name);
    if (path.empty()) {
        files.noteMiss(name);
        return {};
    }
    // Only the header now: behaviour needs the size, drawing needs the pixels later.
    int w = 0, h = 0;
    if (!image::readSize(path, &w, &h)) {
        logWarning("texture: \"%s\" is not a readable picture", name.c_str());
        files.noteMiss(name);
        return {};
    }
    Ref<Texture> t = make<Texture>();
    t->width_ = w;
    t->height_ = h;
    t->file_ = name;
    // Kept so the later decode opens the file found now, without another search. decoded_ stays
    // false until then.
    t->path_ = std::move(path);
    return t;
}

Ref<Texture> Texture::fromPixels(int width, int height, std::vector<uint8_t> rgba,
                                 std::string label) {
    if (!bufferFits(width, height, rgba.size())) {
        logWarning("texture: %s: %zu bytes do not make a %dx%d RGBA picture",
                   label.empty() ? "pixels" : label.c_str(), rgba.size(), width, height);
        return {};
    }
    Ref<Texture> t = make<Texture>();
    t->width_ = width;
    t->height_ = height;
    t->label_ = std::move(label);
    t->pixels_ = std::move(rgba);
    t->decoded_ = true;
    return t;
}

const std::vector<uint8_t>& Texture::pixels() const {
    if (decoded_) return pixels_;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // No larger than its header said: a file grown since cannot take more memory.
    bool ok = image::decodeFile(path_, &w, &h, &rgba, true, decodeBounds());
    adoptDecoded(ok, w, h, std::move(rgba));
    return pixels_;
}

void Texture::adoptDecoded(bool ok, int w, int h, std::vector<uint8_t> rgba) const {
    // A late result is dropped, for instance when pixels() or setPixels() got there while another
    // thread was still decoding.
    if (decoded_) return;
    decoded_ = true;
    pixels_ = std::move(rgba);
    if (!ok) {
        logWarning("texture: cannot decode \"%s\"", label().c_str());
        Files::shared().noteMiss(file_);
        // After a failure pixels() stays empty, while width() and height() still give the header's
        // size, so layout does not shift.
        pixels_.clear();
    } else if (w != width_ || h != height_) {
        // The file changed under us since the header was read.
        log("texture: \"%s\" is now %dx%d, was %dx%d", label().c_str(), w, h, width_, height_);
        Files::shared().noteMiss(file_);
        pixels_.clear();
    }
}

bool Texture::setPixels(std::vector<uint8_t> rgba) {
    if (!bufferFits(width_, height_, rgba.size())) {
        logWarning("texture: %s: %zu bytes of pixels refused for %dx%d", label().c_str(),
                   rgba.size(), width_, height_);
        return false;
    }
    // The size never changes here, only the contents. Marking the texture decoded also stops a
    // file decode, pending or yet to come, from overwriting these pixels.
    pixels_ = std::move(rgba);
    decoded_ = true;
    ++version_;
    return true;
}

}  // namespace eng
