/*
 * Runs a title page on StoryPage's tables, with two pictures and no buttons, cues or spots. A
 * touch on the start picture shuts canTouch, plays the clip and schedules bgComeing, which turns
 * to page one; the back key can take the same turn without the touch.
 */
#include "stories/StoryTitle.h"

#include "engine/action/Actions.h"
#include "engine/audio/Audio.h"

namespace act = eng::act;

namespace {
constexpr float kTurn = 1.0f;
constexpr float kPulseHalf = 0.8f, kPulseScale = 1.1f;
}  // namespace

bool StoryTitle::initTitle(const Title& title) {
    if (!initPage(title.book)) return false;
    // Only the address is kept, so the Title must outlive the page.
    title_ = &title;
    // clang-format off
    const Art art[] = {
        // id     kind        picture      position     z
        {Cover, Art::Frame, title.cover, {512, 384},  10},
        {Start, Art::Frame, title.start, {510, 393},  15},
    };
    // clang-format on
    build<StoryTitle>(this,
                      {.atlases = {StoryBook::of(title.book).atlas},
                       .forward = {"bgComeing", title.pageOne, kTurn},
                       .buttons = false,
                       .touchCancelsTurn = false,
                       .backKey = title.backKey != BackKey::Off},
                      art, std::span<const Cue<StoryTitle>>());
    // build() leaves the gate shut, so it is opened afterwards. canAutoTurn stays false, and
    // releases start no automatic turn.
    canTouch = true;
    if (eng::Sprite* start = this->art(Start))
        start->run(act::forever(
            act::sequence(act::scaleTo(kPulseHalf, kPulseScale), act::scaleTo(kPulseHalf, 1.0f))));
    if (title.music) {
        auto& audio = eng::Audio::shared();
        audio.playMusic(title.music, true);
        // The rise is added to the current volume each time a title page is built.
        audio.setMusicVolume(audio.musicVolume() + title.musicUp);
        audio.setEffectsVolume(audio.effectsVolume() + title.effectsUp);
    }
    return true;
}

void StoryTitle::touchBegan(eng::Vec2 p) {
    if (!canTouch || !title_ || !contains(Start, p)) return;
    // Further touches are ignored, so the clip and the turn start once.
    canTouch = false;
    play(title_->clip);
    scheduleOnce(
        "bgComeing", [this](float) { bgComeing(); }, title_->delay);
}

void StoryTitle::bgComeing() {
    if (title_) turnPage(info().forward, false, title_->silencesTurn);
}

void StoryTitle::onBackKey() {
    if (title_ && title_->backKey == BackKey::TurnsToPageOne) bgComeing();
}
