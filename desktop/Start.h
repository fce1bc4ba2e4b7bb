#pragma once
// How a run begins: the one function that puts the first scene on the director.

namespace eng::desktop {

// Until the app exists this shows the demo scene.
void startApp();

}  // namespace eng::desktop
