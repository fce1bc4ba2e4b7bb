#pragma once
// A scene that plays the change from the running scene to an incoming one over
// a duration. At its start the incoming scene enters and the outgoing one is
// told its exit began; at its end the outgoing scene exits and the incoming one
// becomes the running scene (enter finished). Touches are ignored meanwhile.
#include <json/value.h>

#include "engine/scene/Scene.h"

namespace eng {

class TransitionScene : public Scene {
  public:
    bool init(float duration, Ref<Scene> incoming);

    Scene* incoming() const { return incoming_.get(); }
    Scene* outgoing() const { return outgoing_.get(); }
    float duration() const { return duration_; }
    float progress() const;  // 0..1
    // "pageTurn", ... for the trace.
    virtual std::string transitionName() const { return "plain"; }
    virtual bool backwards() const { return false; }
    void traceFields(Json::Value& fields) const;

    void onEnter() override;
    void visit(Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
               Color3 parentColor) override;

    // Set by the director when the transition starts.
    void setOutgoing(Ref<Scene> outgoing) { outgoing_ = std::move(outgoing); }

  protected:
    // Draws the in-between picture at `t` in 0..1; by default the incoming scene over
    // the outgoing one.
    virtual void drawTransition(Drawer& drawer, const Affine& world, float t);
    void drawScene(Scene* scene, Drawer& drawer, const Affine& world);

  private:
    Ref<Scene> incoming_, outgoing_;
    float duration_ = 0;
    double elapsed_ = 0;
    bool finished_ = false;
};

}  // namespace eng
