#pragma once
// Holds the home scene while the Java side plays the intro movie, and runs it
// when the movie has ended. At most one is pending at a time.
#include "engine/scene/Scene.h"

class ANDROIDPlayMovie {
  public:
    // Parks `home` and becomes the pending controller (replacing one still pending).
    static ANDROIDPlayMovie* create(eng::Ref<eng::Scene> home);
    // Asks the Java side to play the movie ("sendMSG_PlayVedio").
    static void PlayVideo();
    // The pending controller, or null when no movie is pending.
    static ANDROIDPlayMovie* sharePlayer();

    // Runs the parked scene and deletes this controller.
    void moviePlayEnd();

  private:
    explicit ANDROIDPlayMovie(eng::Ref<eng::Scene> home) : home_(std::move(home)) {}
    ~ANDROIDPlayMovie() = default;
    ANDROIDPlayMovie(const ANDROIDPlayMovie&) = delete;
    ANDROIDPlayMovie& operator=(const ANDROIDPlayMovie&) = delete;

    eng::Ref<eng::Scene> home_;
};
