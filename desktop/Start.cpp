/*
 * Starts either the demo scene or the app, and holds the app in one file-wide pointer until
 * stopApp destroys it.
 */
#include "desktop/Start.h"

#include <memory>

#include "desktop/Demo.h"
#include "desktop/DesktopApp.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/fontconfig/FontconfigLookup.h"

namespace eng::desktop {

namespace {
std::unique_ptr<DesktopApp> app;
}

void startApp(const Options& options) {
    // The pack's fonts come first; installed fonts serve names the pack lacks.
    static const bool fontsLookedUp = (Label::setFontLookup(FontconfigLookup::create()), true);
    (void)fontsLookedUp;
    // The demo returns before an app is made, so runningApp stays null for the whole run.
    if (options.demo) {
        Director::shared().runWithScene(demoScene());
        return;
    }
    app = std::make_unique<DesktopApp>(options);
    // A failed launch ends the director, which also stops the window loop.
    if (!app->launch()) {
        logError("desktop: the app did not launch");
        Director::shared().end();
    }
}

DesktopApp* runningApp() {
    return app.get();
}

void stopApp() {
    app.reset();
}

}  // namespace eng::desktop
