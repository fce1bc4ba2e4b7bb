#include "shell/StoryApplication.h"

#include "engine/audio/Audio.h"
#include "engine/core/Director.h"
#include "engine/storage/Settings.h"
#include "home/ChooseStoryLayer.h"
#include "shell/ANDROIDPlayMovie.h"
#include "shell/RecommendationStart.h"

namespace {
bool tabletFlag = false;
constexpr eng::Size kDesignCanvas{1024, 768};
}  // namespace

StoryApplication::StoryApplication() = default;
StoryApplication::~StoryApplication() {
    // Brushes won a moment ago may still be on the store's thread: the app's
    // end must not leave them unwritten, or its folder half written.
    eng::Settings::shared().waitForWrites();
}

StoryApplication* StoryApplication::shared() {
    return dynamic_cast<StoryApplication*>(eng::Application::shared());
}

bool StoryApplication::isTablet() {
    return tabletFlag;
}
void StoryApplication::setTablet(bool tablet) {
    tabletFlag = tablet;
}

bool StoryApplication::launch() {
    eng::Director& director = eng::Director::shared();
    // The host has already handed the director its drawable (the frame size);
    // the director is the view.
    director.setFrameInterval(1.0 / 60);
    // Tablets keep the picture's aspect with borders; phones are stretched edge to edge.
    director.setDesignResolution(kDesignCanvas, tabletFlag ? eng::ResolutionPolicy::ShowAll
                                                           : eng::ResolutionPolicy::ExactFit);
    startRecommendationFetch();
    // The home menu waits, built, until the Java side says the movie is over.
    ANDROIDPlayMovie::create(ChooseStoryLayer::sceneWithSate(StateCarousel, true));
    ANDROIDPlayMovie::PlayVideo();
    return true;
}

void StoryApplication::enteredBackground() {
    eng::Director::shared().pause();
    eng::Audio::shared().pauseMusic();
    eng::Audio::shared().stopAllEffects();
    // A phone may end a process it has put in the background without a word.
    eng::Settings::shared().waitForWrites();
}

void StoryApplication::willEnterForeground() {
    eng::Director::shared().resume();
    eng::Audio::shared().resumeMusic();
}
