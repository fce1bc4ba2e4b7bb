/*
 * Keeps one controller in a file-level pointer from create until moviePlayEnd, which clears the
 * pointer, hands the parked scene to the director and deletes the controller.
 */
#include "shell/ANDROIDPlayMovie.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "shell/JNItools.h"

namespace {
ANDROIDPlayMovie* pending = nullptr;
}

ANDROIDPlayMovie* ANDROIDPlayMovie::create(eng::Ref<eng::Scene> home) {
    if (pending) {
        eng::log("movie: a second intro movie replaces the one still pending");
        // Drops the old controller's hold on its scene without running it.
        delete pending;
    }
    pending = new ANDROIDPlayMovie(std::move(home));
    return pending;
}

void ANDROIDPlayMovie::PlayVideo() {
    JNItools::callJavaStaticVoidMathod("sendMSG_PlayVedio");
}

ANDROIDPlayMovie* ANDROIDPlayMovie::sharePlayer() {
    return pending;
}

void ANDROIDPlayMovie::moviePlayEnd() {
    // Unhooked first: running the scene may report back into here.
    if (pending == this) pending = nullptr;
    eng::Ref<eng::Scene> home = std::move(home_);
    if (home) eng::Director::shared().runWithScene(std::move(home));
    // The controller owns itself, so callers must not use their pointer after this.
    delete this;
}
