#pragma once
// A picture of some drawing, made offscreen through the registered Graphics
// and kept in one texture that is refilled each time (so the GPU side keeps one
// texture, not one a frame); on a GPU it never leaves it. Without a graphics
// device nothing is taken.
//
// The drawing is recorded first and compared with the one the picture shows:
// when it asks for exactly the same and the picture is still held, the picture
// stands as it is, so a page that does not move costs only its walk a frame.
#include <functional>

#include "engine/assets/Texture.h"
#include "engine/scene/DrawRecording.h"
#include "engine/scene/Drawer.h"

namespace eng {

class Snapshot {
  public:
    // Draws `content` into a width × height picture whose world coordinates are
    // (0, 0)..(width, height). False when there is no device or it failed.
    bool take(int width, int height, Color4F clear, const std::function<void(Drawer&)>& content);
    // The last picture taken (null before the first).
    const Ref<Texture>& texture() const { return texture_; }
    void clear();

    // True while some snapshot's content is being drawn. Effects draw plainly
    // then, rather than nesting one offscreen picture inside another.
    static bool busy() { return depth() > 0; }

  private:
    static int& depth();
    Ref<Texture> texture_;
    DrawRecording shown_, next_;  // what the picture shows; what is asked now
    int width_ = 0, height_ = 0;
    Color4F clear_;
    bool valid_ = false;  // texture_ was drawn from shown_
};

}  // namespace eng
