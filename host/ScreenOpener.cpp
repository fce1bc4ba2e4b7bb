/*
 * Checks a screen name at once, then either opens it or holds it in pending_ until the app's first
 * scene runs. While names are held, a single frame hook polls appShown and opens them in order
 * once it is true; a hook_ of 0 means none is set.
 */
#include "host/ScreenOpener.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"

namespace eng::host {

ScreenOpener::ScreenOpener(const char* logPrefix, std::function<void(const std::string&)> opened)
    : logPrefix_(logPrefix), opened_(std::move(opened)) {}

ScreenOpener::~ScreenOpener() { stop(); }

void ScreenOpener::stop() {
    if (hook_) Director::shared().removeFrameHook(hook_);
    hook_ = 0;
    pending_.clear();
}

bool ScreenOpener::appShown() {
    Director& d = Director::shared();
    // A scene still pending would replace whatever is opened now, so it must have gone in first.
    // The answer is kept: later scene changes don't turn it back to false.
    if (!firstSceneShown_ && d.runningScene() && !d.pendingScene()) firstSceneShown_ = true;
    return firstSceneShown_;
}

bool ScreenOpener::open(const std::string& name, std::string* error) {
    ScreenChoice choice;
    if (!chooseScreen(name, &choice, error)) return false;
    if (appShown() && pending_.empty()) return openNow(name, choice, error);
    pending_.push_back(name);
    if (!hook_) {
        Director& d = Director::shared();
        hook_ = d.addFrameHook([this, &d](float) {
            if (!appShown()) return;
            d.removeFrameHook(hook_);
            hook_ = 0;
            std::vector<std::string> names = std::move(pending_);
            pending_.clear();
            // The error pointer given to open may be gone by now, so a late failure goes to the
            // log and the next name is still tried.
            for (const std::string& n : names) {
                ScreenChoice c;
                std::string why;
                if (!chooseScreen(n, &c, &why) || !openNow(n, c, &why))
                    logWarning("%s: %s", logPrefix_, why.c_str());
            }
        });
    }
    return true;
}

bool ScreenOpener::openNow(const std::string& name, const ScreenChoice& choice, std::string* error) {
    // Told before the build, so the name is reported even when the build then fails.
    if (opened_) opened_(name);
    if (!openScreen(choice)) {
        *error = "open " + name + ": the screen could not be built";
        return false;
    }
    return true;
}

}  // namespace eng::host
