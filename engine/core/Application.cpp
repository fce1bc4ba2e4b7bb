/*
 * Tracks the current application object for shared().
 */
#include "engine/core/Application.h"

#include "engine/base/Log.h"

namespace eng {

namespace {
Application* current = nullptr;
}

Application::Application() {
    if (current) log("application: a second application object replaces the first");
    current = this;
}

Application::~Application() {
    // A replaced object must not clear the pointer to its successor.
    if (current == this) current = nullptr;
}

Application* Application::shared() {
    return current;
}

}  // namespace eng
