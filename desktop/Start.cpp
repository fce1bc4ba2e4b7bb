#include "desktop/Start.h"

#include "desktop/Demo.h"
#include "engine/core/Director.h"

namespace eng::desktop {

void startApp() {
    Director::shared().runWithScene(demoScene());
}

}  // namespace eng::desktop
