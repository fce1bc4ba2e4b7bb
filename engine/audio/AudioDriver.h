#pragma once
// What a sound backend does. Drivers get full paths of files that exist; the
// Audio front has already resolved names, traced the call and kept the volumes.
#include <memory>
#include <string>

namespace eng {

class AudioDriver {
  public:
    virtual ~AudioDriver() = default;
    virtual const char* name() const = 0;

    // Background music: one stream at a time. false when the file can't be decoded.
    virtual bool playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool preloadMusic(const std::string& path) = 0;
    virtual bool musicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    // Effects: many at once. playEffect returns an id > 0, or 0 when nothing plays.
    virtual unsigned playEffect(const std::string& path, bool loop) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual bool preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// One entry of the driver table: a name and a way to open it (null, with the
// reason in `why`, when the device or library is not there).
struct AudioBootstrap {
    const char* name;
    std::unique_ptr<AudioDriver> (*open)(std::string* why);
};

}  // namespace eng
