#pragma once
// A real GL screen for the app tests that look at pixels or at the GPU: the
// headless context (Mesa's surfaceless platform) and the screen drawing the
// director's scene. Link engine_render_egl to use it.
#include <memory>

#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/render/egl/HeadlessContext.h"

class HeadlessScreen {
  public:
    // False where there is no headless EGL context.
    bool open(eng::Size size = {1024, 768}) {
        context_ = eng::HeadlessContext::create(size);
        if (context_) screen_ = std::make_unique<eng::Screen>(context_);
        return bool(context_);
    }
    // The director lets go of its scene while the screen still exists.
    void close() {
        eng::Director::shared().reset();
        screen_.reset();
        context_.reset();
    }
    eng::Screen* operator->() { return screen_.get(); }

  private:
    eng::Ref<eng::HeadlessContext> context_;
    std::unique_ptr<eng::Screen> screen_;
};
