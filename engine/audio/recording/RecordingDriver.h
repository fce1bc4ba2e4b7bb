#pragma once
// A silent driver that remembers what it was asked to do: the default for
// headless runs and the one tests read.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioDriver.h"

namespace eng {

class RecordingDriver : public AudioDriver {
  public:
    struct Call {
        std::string op;    // "playMusic", "stopMusic", "playEffect", ...
        std::string path;  // full path, "" for calls without a file
        bool loop = false;
    };

    const char* name() const override { return "recording"; }

    bool playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool preloadMusic(const std::string& path) override;
    bool musicPlaying() const override { return !music_.empty() && !paused_; }
    void setMusicVolume(float volume) override { musicVolume_ = volume; }

    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    bool preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    void setEffectsVolume(float volume) override { effectsVolume_ = volume; }

    const std::vector<Call>& calls() const { return calls_; }
    const std::string& music() const { return music_; }  // "" when stopped
    bool musicPaused() const { return paused_; }
    bool musicLoops() const { return loop_; }
    float musicVolume() const { return musicVolume_; }
    float effectsVolume() const { return effectsVolume_; }
    const std::set<std::string>& loadedEffects() const { return effects_; }
    // Effects started and not stopped (a recording never ends by itself).
    const std::map<unsigned, std::string>& sounding() const { return sounding_; }

  private:
    void note(const char* op, const std::string& path = "", bool loop = false);

    std::vector<Call> calls_;
    std::string music_;
    bool paused_ = false;
    bool loop_ = false;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    std::set<std::string> effects_;
    std::map<unsigned, std::string> sounding_;
    unsigned nextId_ = 1;
};

}  // namespace eng
