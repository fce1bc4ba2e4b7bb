#pragma once
// The title page of a story: its cover and a pulsing start button. Touching the
// start button plays the title clip and turns to page one a moment later.
#include "engine/scene/Scene.h"
#include "stories/StoryPage.h"

class StoryTitle : public StoryPage {
  public:
    enum Id { Cover, Start };
    enum class BackKey { Off, TurnsToPageOne, Ignored };

    struct Title {
        Book book;
        const char* cover;
        const char* start;
        const char* clip;
        float delay;  // from the touch to the turn
        BackKey backKey;
        eng::Ref<eng::Scene> (*pageOne)();
        bool silencesTurn = true;     // the turn stops the effects and the page's timers first
        const char* music = nullptr;  // started here, and the volumes raised by these
        float musicUp = 0, effectsUp = 0;
    };

    void bgComeing();
    void onBackKey() override;

  protected:
    bool initTitle(const Title& title);
    void touchBegan(eng::Vec2 p) override;

  private:
    const Title* title_ = nullptr;
};
