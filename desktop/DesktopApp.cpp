#include "desktop/DesktopApp.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "shell/AndroidToolsForNative.h"
#include "shell/StoryApplication.h"

namespace eng::desktop {

DesktopApp::DesktopApp(const Options& options) : options_(options) {
    java_.network = !options_.offline;
    java_.installed.insert(options_.installed.begin(), options_.installed.end());
    java_.onPlayMovie = [this] { playMovie(); };
    java_.onCloseDialog = [this] { closeDialog(); };
    java_.onCall = [](const host::JavaSide::Call& call) {
        // What a phone would act on; analytics go to the trace only, questions
        // and the movie and dialog are answered here.
        for (const char* shown :
             {"sendMSG_downApp", "sendMSG_UpdateMediaImages", "sendMSG_toNetWeixing"})
            if (call.method == shown)
                std::fprintf(stderr, "java: %s\n", host::describe(call).c_str());
    };
}

DesktopApp::~DesktopApp() {
    if (movieHook_) Director::shared().removeFrameHook(movieHook_);
}

bool DesktopApp::launch() {
    java_.install();
    AndroidToolsForNative::nativeisPad(options_.tablet);
    app_ = std::make_unique<StoryApplication>();
    if (!app_->launch()) return false;
    // A phone fills its screen; a desktop window of another shape would stretch
    // every picture, so it keeps the canvas's aspect with bars unless asked.
    if (!options_.stretch) {
        Director& d = Director::shared();
        d.setDesignResolution(d.designSize(), ResolutionPolicy::ShowAll);
    }
    return true;
}

void DesktopApp::enteredBackground() {
    if (app_) app_->enteredBackground();
}

void DesktopApp::willEnterForeground() {
    if (app_) app_->willEnterForeground();
}

void DesktopApp::playMovie() {
    // A second request restarts the countdown, so only one end is reported for the two.
    if (movieHook_) Director::shared().removeFrameHook(movieHook_);
    // Frame hooks run at the end of each step: the first call is the next frame.
    auto left = std::make_shared<double>(options_.movieSeconds);
    // A lambda that is not mutable cannot change its own copies, so the remaining time sits behind
    // a shared pointer.
    movieHook_ = Director::shared().addFrameHook([this, left](float dt) {
        *left -= dt;
        // The tolerance absorbs rounding: sixty steps of 1/60 taken from 1.0 may leave a tiny
        // remainder, which would otherwise cost one more frame.
        if (*left > 1e-9) return;
        Director::shared().removeFrameHook(movieHook_);
        // Cleared before the native call, so a movie requested from within that call keeps its new
        // hook id.
        movieHook_ = 0;
        AndroidToolsForNative::nativePlayMovieEnd();
    });
}

void DesktopApp::closeDialog() {
    bool close = options_.closeAnswer;
    if (!options_.headless) {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        };
        const SDL_MessageBoxData box = {SDL_MESSAGEBOX_INFORMATION,
                                        SDL_GetMouseFocus(),
                                        "Storybook",
                                        "Close the app?",
                                        SDL_arraysize(buttons),
                                        buttons,
                                        nullptr};
        int pressed = 0;
        if (SDL_ShowMessageBox(&box, &pressed) != 0) {
            logWarning("desktop: no close dialog (%s); the app stays open", SDL_GetError());
            pressed = 0;
        }
        close = pressed == 1;
    }
    if (onCloseAnswer) onCloseAnswer(close);
    if (close)
        AndroidToolsForNative::nativeCloseApp();
    else
        AndroidToolsForNative::nativeCancleCloseApp();
}

}  // namespace eng::desktop
