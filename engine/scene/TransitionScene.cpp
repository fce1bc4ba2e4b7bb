/*
 * Runs two scenes side by side for a set time: onEnter() starts the incoming one and a timer,
 * visit() draws both according to the elapsed share of the duration, and the Director is told once
 * the time is up. The outgoing scene may be null, the incoming one may not.
 */
#include "engine/scene/TransitionScene.h"

#include <algorithm>

#include "engine/core/Director.h"

namespace eng {

bool TransitionScene::init(float duration, Ref<Scene> incoming) {
    if (!incoming || !Scene::init()) return false;
    incoming_ = std::move(incoming);
    duration_ = std::max(0.0f, duration);
    return true;
}

float TransitionScene::progress() const {
    // A zero duration counts as complete at once, which avoids dividing by zero.
    if (duration_ <= 0) return 1;
    return static_cast<float>(std::clamp(elapsed_ / duration_, 0.0, 1.0));
}

void TransitionScene::traceFields(Json::Value& fields) const {
    fields["transition"] = transitionName();
    fields["duration"] = duration_;
    fields["backwards"] = backwards();
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (outgoing_) outgoing_->onExitStarted();
    incoming_->onEnter();
    schedule(
        "transition",
        [this](float dt) {
            elapsed_ += dt;
            // The small tolerance keeps rounding in the summed steps from costing another tick.
            // finished_ is set and the timer removed before finishTransition(), so the Director is
            // told just once.
            if (!finished_ && elapsed_ >= duration_ - 1e-6) {
                finished_ = true;
                unschedule("transition");
                Director::shared().finishTransition();
            }
        },
        0);
}

void TransitionScene::visit(Drawer& drawer, const Affine& parentWorld, uint8_t, Color3) {
    drawTransition(drawer, parentWorld, progress());
}

void TransitionScene::drawScene(Scene* scene, Drawer& drawer, const Affine& world) {
    if (scene) scene->visit(drawer, world, 255, Color3::white());
}

void TransitionScene::drawTransition(Drawer& drawer, const Affine& world, float) {
    drawScene(outgoing_.get(), drawer, world);
    drawScene(incoming_.get(), drawer, world);
}

}  // namespace eng
