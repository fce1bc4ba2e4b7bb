// Playing an Animation's frames on a sprite.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"

namespace eng::act {

namespace {

class Flipbook : public TimedAction {
  public:
    explicit Flipbook(Ref<Animation> animation)
        : TimedAction(animation->duration()), animation_(std::move(animation)) {
        callsOut_ = false;
    }

    void start(Node* target) override {
        TimedAction::start(target);
        sprite_ = dynamic_cast<Sprite*>(target);
        if (target && !sprite_)
            log("action: animate needs a sprite, not a %s", target->typeName().c_str());
        original_ = sprite_ ? sprite_->frame() : Ref<SpriteFrame>();
        shown_ = -1;
    }
    void stop() override {
        sprite_ = nullptr;
        TimedAction::stop();
    }
    void update(float t) override { updateTime(double(t) * duration_); }

    // Frame k shows from k × secondsPerFrame on; counted in seconds so frame
    // changes fall on the exact steps, however many loops.
    void updateTime(double time) override {
        const auto& frames = animation_->frames();
        if (!sprite_ || frames.empty()) return;
        if (time + kEpsilon >= duration_ && animation_->restoresOriginalFrame()) {
            if (original_) sprite_->setFrame(original_);
            shown_ = -1;
            return;
        }
        // 64 bits: frames × loops, and the frame count of a long run, pass
        // 2^31 (a 32-bit long) well within a float's seconds.
        const int64_t total = int64_t(frames.size()) * animation_->loops();
        const double at = std::floor((std::max(time, 0.0) + kEpsilon) / animation_->secondsPerFrame());
        const int64_t k = at < double(total - 1) ? int64_t(std::max(at, 0.0)) : total - 1;
        if (k == shown_) return;
        shown_ = k;
        sprite_->setFrame(frames[size_t(k) % frames.size()]);
    }

  private:
    Ref<Animation> animation_;
    Sprite* sprite_ = nullptr;  // the target, when it is a sprite
    Ref<SpriteFrame> original_;
    int64_t shown_ = -1;
};

}  // namespace

Timed animate(Ref<Animation> animation) {
    if (!animation) {
        log("action: animate without an animation; it does nothing");
        return delay(0);
    }
    return make<Flipbook>(std::move(animation));
}

}  // namespace eng::act
