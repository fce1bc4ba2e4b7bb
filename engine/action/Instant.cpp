// Zero-length actions: each does one thing on its first update after a start.
#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace eng::act {

namespace {

class Instant : public TimedAction {
  public:
    // `callsOut`: fn runs code from outside the engine (it may free the node).
    explicit Instant(std::function<void(Node*)> fn, bool callsOut = true)
        : TimedAction(0), fn_(std::move(fn)) {
        callsOut_ = callsOut;
    }

    void start(Node* target) override {
        TimedAction::start(target);
        fired_ = false;
    }
    void update(float) override {
        if (fired_ || !target_ || !fn_) return;
        fired_ = true;
        // The function may take the node out of its tree (and so release it).
        Ref<Node> keep;
        if (callsOut_) keep = Ref<Node>(target_);
        fn_(target_);
    }

  private:
    std::function<void(Node*)> fn_;
    bool fired_ = false;
};

}  // namespace

Timed show() {
    return make<Instant>([](Node* n) { n->setVisible(true); }, false);
}
Timed hide() {
    return make<Instant>([](Node* n) { n->setVisible(false); }, false);
}
Timed place(Vec2 position) {
    return make<Instant>([position](Node* n) { n->setPosition(position); }, false);
}
Timed flipX(bool flipped) {
    return make<Instant>([flipped](Node* n) {
        if (auto* sprite = dynamic_cast<Sprite*>(n))
            sprite->setFlipX(flipped);
        else
            log("action: flipX needs a sprite, not a %s", n->typeName().c_str());
    }, false);
}
Timed call(std::function<void()> fn) {
    if (!fn) log("action: call without a function; it does nothing");
    return make<Instant>([fn = std::move(fn)](Node*) {
        if (fn) fn();
    });
}
Timed call(std::function<void(Node*)> fn) {
    if (!fn) log("action: call without a function; it does nothing");
    return make<Instant>(std::move(fn));
}
Timed removeSelf(bool cleanup) {
    return make<Instant>([cleanup](Node* n) { n->removeFromParent(cleanup); });
}

}  // namespace eng::act
