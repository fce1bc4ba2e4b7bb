#pragma once
// Timed changes of a node. An action is started on one node (Node::run), steps
// with the director's time and reports when it is done. Timed actions map their
// progress 0..1 onto the node through update(t); composite actions (sequence,
// spawn, repeat, eases) drive their parts through the same update(t), so time
// carries over exactly from one part to the next.
#include "engine/base/Object.h"

namespace eng {

class Node;

class Action : public Object {
public:
    ~Action() override = default;

    // Called when the action starts on `target` (also when restarted by a repeat).
    virtual void start(Node* target);
    // Advances by dt seconds (the director calls this once a frame).
    virtual void step(float dt) = 0;
    virtual bool isDone() const = 0;
    // Called once when it ends or is stopped; the target is forgotten.
    virtual void stop();

    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

protected:
    Action() = default;
    Node* target_ = nullptr;  // the node owns its actions, so this never dangles while running
    int tag_ = -1;
};

// An action with a duration whose effect is a function of progress t in 0..1
// (eases may pass values slightly outside).
class TimedAction : public Action {
public:
    // Two times closer than this count as equal, so 18 frames of 1/60 s end a 0.3 s action.
    static constexpr double kEpsilon = 1e-6;

    float duration() const { return duration_; }
    double elapsed() const { return elapsed_; }
    void start(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    // Sets the node to the state at progress t.
    virtual void update(float t) = 0;

protected:
    explicit TimedAction(float duration) : duration_(duration < 0 ? 0 : duration) {}
    float duration_;
    double elapsed_ = 0;
    bool firstStep_ = true;
};

}  // namespace eng
