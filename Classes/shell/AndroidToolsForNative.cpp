/*
 * Passes each report on to whatever acts on it: the application's tablet flag, the pending movie
 * controller or the director.
 */
#include "shell/AndroidToolsForNative.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "shell/ANDROIDPlayMovie.h"
#include "shell/StoryApplication.h"

namespace AndroidToolsForNative {

void nativeisPad(bool isPad) {
    StoryApplication::setTablet(isPad);
}

void nativePlayMovieEnd() {
    eng::log("########ANDROIDPlayMovie  removeMoviePlayer");
    // The first report clears the pending pointer, so a repeat gets null here.
    if (ANDROIDPlayMovie* player = ANDROIDPlayMovie::sharePlayer()) player->moviePlayEnd();
}

void nativeCloseApp() {
    eng::Director::shared().end();
}

void nativeCancleCloseApp() {
    eng::Director::shared().resume();
}

}  // namespace AndroidToolsForNative
