#include "engine/effects/Snapshot.h"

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
    ++depth();
    bool ok = g->renderToTexture(width, height, clear, content, texture_);
    --depth();
    return ok && texture_;
}

}  // namespace eng
