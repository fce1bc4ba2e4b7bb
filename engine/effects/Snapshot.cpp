/*
 * Records the requested drawing into next_ and renders it only if the drawing, size or clear
 * colour differs from the picture held.
 */
#include "engine/effects/Snapshot.h"

#include <utility>

#include "engine/scene/Graphics.h"

namespace eng {

int& Snapshot::depth() {
    static int d = 0;
    return d;
}

void Snapshot::clear() {
    texture_.reset();
    shown_.clear();
    next_.clear();
    valid_ = false;
}

bool Snapshot::take(int width, int height, Color4F clear,
                    const std::function<void(Drawer&)>& content) {
    Graphics* g = Graphics::current();
    if (!g || width < 1 || height < 1) return false;
    next_.clear();
    // Counted, so a nested take leaves busy() true until the outermost ends.
    ++depth();
    if (content) content(next_);
    --depth();
    if (valid_ && texture_ && width == width_ && height == height_ && clear == clear_ &&
        next_.sameAs(shown_) && g->holds(*texture_))
        return true;
    // A failure leaves valid_ false, which makes the next take render again.
    valid_ = g->renderToTexture(width, height, clear, [this](Drawer& d) { next_.replay(d); },
                                texture_) &&
             texture_;
    std::swap(shown_, next_);
    width_ = width, height_ = height, clear_ = clear;
    return valid_;
}

}  // namespace eng
