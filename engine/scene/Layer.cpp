/*
 * Keeps a layer's touch and back-key registrations in step with its switches and with whether it
 * is running. The setters, onEnter and onExit change one of these and then call syncRegistration,
 * which compares what is wanted with what registered_ and backRegistered_ say is in place. The
 * destructor takes out whatever is left.
 */
#include "engine/scene/Layer.h"

#include "engine/core/Director.h"

namespace eng {

bool Layer::init() {
    setContentSize(Director::shared().designSize());
    return true;
}

void Layer::setTouchEnabled(bool on) {
    touchEnabled_ = on;
    syncRegistration();
}

void Layer::setTouchMode(int priority, bool swallow) {
    if (priority == touchPriority_ && swallow == touchSwallow_) return;
    touchPriority_ = priority;
    touchSwallow_ = swallow;
    // The dispatcher gets the priority and swallowing at add, so a live registration is taken out
    // and made again with the new values.
    if (registered_) {
        Director::shared().touches().remove(this);
        registered_ = false;
    }
    syncRegistration();
}

void Layer::setBackKeyEnabled(bool on) {
    backKeyEnabled_ = on;
    syncRegistration();
}

void Layer::syncRegistration() {
    Director& d = Director::shared();
    bool wantBack = backKeyEnabled_ && isRunning();
    if (wantBack && !backRegistered_) d.addBackKeyLayer(this);
    if (!wantBack && backRegistered_) d.removeBackKeyLayer(this);
    backRegistered_ = wantBack;

    bool wantTouch = touchEnabled_ && isRunning();
    if (wantTouch && !registered_) {
        d.touches().add(this, touchPriority_, touchSwallow_, this);
        registered_ = true;
    } else if (!wantTouch && registered_) {
        // Cleared before withdraw: if the handler turns touch on again, the nested call registers
        // anew and its flag is not overwritten.
        registered_ = false;
        // Touch turned off while running: a finger held on the layer is cancelled
        // rather than forgotten (the handler may turn touch on again). Leaving
        // the scene just drops it.
        if (isRunning())
            d.touches().withdraw(this);
        else
            d.touches().remove(this);
    }
}

void Layer::onEnter() {
    Node::onEnter();
    syncRegistration();
}

void Layer::onExit() {
    Node::onExit();
    syncRegistration();
}

Layer::~Layer() {
    if (registered_) Director::shared().touches().remove(this);
    if (backRegistered_) Director::shared().removeBackKeyLayer(this);
}

}  // namespace eng
