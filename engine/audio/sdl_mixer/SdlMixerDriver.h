#pragma once
// Sound through SDL2_mixer: mp3, ogg and wav, music streamed, effects decoded
// once and kept until unloaded. The mix is made in floats and limited below
// full scale (Limiter), so sounds that add up never clip.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDriver.h"

struct _Mix_Music;
struct Mix_Chunk;

namespace eng {

class Limiter;

class SdlMixerDriver : public AudioDriver {
  public:
    // Null, with the reason in `why`, when the audio device can't be opened.
    static std::unique_ptr<AudioDriver> open(std::string* why);
    ~SdlMixerDriver() override;

    const char* name() const override { return "sdl_mixer"; }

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
    SdlMixerDriver() = default;
    _Mix_Music* music(const std::string& path);
    Mix_Chunk* chunk(const std::string& path);

    bool ownsSubsystem_ = false;
    std::map<std::string, _Mix_Music*> musics_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::vector<unsigned> channelIds_;  // which effect id each channel last played
    unsigned nextId_ = 1;
    int effectsVolume_ = 128;
    std::unique_ptr<Limiter> limiter_;  // on the mixed stream, in the device's thread
};

}  // namespace eng
