#include "engine/effects/Snapshot.h"

#include <vector>

#include "engine/scene/Graphics.h"

namespace eng {

int& Snapshot::depth() {
    static int d = 0;
    return d;
}

bool Snapshot::take(int width, int height, Color4F clear,
                    const std::function<void(Drawer&)>& content) {
    Graphics* g = Graphics::current();
    if (!g || width < 1 || height < 1) return false;
    std::vector<uint8_t> pixels;
    ++depth();
    bool ok = g->renderOffscreen(width, height, clear, content, &pixels);
    --depth();
    if (!ok || pixels.size() != size_t(width) * size_t(height) * 4) return false;
    if (texture_ && texture_->width() == width && texture_->height() == height)
        return texture_->setPixels(std::move(pixels));
    texture_ = Texture::fromPixels(width, height, std::move(pixels), "snapshot");
    return texture_ != nullptr;
}

}  // namespace eng
