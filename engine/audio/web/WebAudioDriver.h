#pragma once
// Sound in a web page through Web Audio (WebAudio.js). Each file is read from
// the page's file system and decoded once; music and effects each play through
// a gain of their own. Decoding is the browser's and takes a moment, so a sound
// starts when its file is decoded (a stop or pause asked for meanwhile is kept),
// and a file that will not decode is logged then, not refused here. Browsers
// keep sound off until a person touches the page: the first touch, click or
// key starts it.
#include <memory>
#include <string>

#include "engine/audio/AudioDriver.h"

namespace eng {

class WebAudioDriver : public AudioDriver {
  public:
    // Null, with the reason in `why`, when the page has no Web Audio.
    static std::unique_ptr<AudioDriver> open(std::string* why);
    ~WebAudioDriver() override;

    const char* name() const override { return "web_audio"; }

    bool playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool preloadMusic(const std::string& path) override;
    bool musicPlaying() const override;
    void setMusicVolume(float volume) override;

    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    bool preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void setEffectsVolume(float volume) override;

  private:
    WebAudioDriver() = default;
    unsigned nextId_ = 1;
};

}  // namespace eng
