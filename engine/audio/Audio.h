#pragma once
// Background music and sound effects behind one front. The front resolves
// names through Files, logs and counts missing files, records the trace and
// hands the rest to the driver chosen at start-up. Drawing thread only.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDriver.h"

namespace eng {

class Audio {
  public:
    // Starts with the recording driver, so a headless process is never loud.
    static Audio& shared();

    // Drivers compiled in, in the order start() tries them.
    static std::vector<std::string> driverNames();
    // Opens the named driver, or the first that opens when `name` is empty.
    // Keeps the current driver (and returns false) when none opens.
    bool start(const std::string& name = "");
    // Replaces the driver (music stops with the old one); null puts back recording.
    void setDriver(std::unique_ptr<AudioDriver> driver);
    AudioDriver& driver() { return *driver_; }
    const char* driverName() const { return driver_->name(); }

    void playMusic(const std::string& file, bool loop = true);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    void preloadMusic(const std::string& file);
    bool isMusicPlaying() const;
    float musicVolume() const { return musicVolume_; }
    void setMusicVolume(float volume);  // clamped to 0..1

    unsigned playEffect(const std::string& file, bool loop = false);  // 0 when nothing plays
    void stopEffect(unsigned id);
    void stopAllEffects();
    void preloadEffect(const std::string& file);
    void unloadEffect(const std::string& file);
    float effectsVolume() const { return effectsVolume_; }
    void setEffectsVolume(float volume);

    // Silences music and effects at the device while every call still goes
    // through (and into the trace); the volumes above keep what the app set.
    void setMuted(bool muted);
    bool muted() const { return muted_; }

  private:
    Audio();
    // Full path of an existing file, or "" (logged and counted as a miss).
    std::string locate(const std::string& file, const char* what);
    // The volumes as the driver should have them (0 while muted).
    void applyVolumes();

    std::unique_ptr<AudioDriver> driver_;
    float musicVolume_ = 1.0f;
    float effectsVolume_ = 1.0f;
    bool muted_ = false;
};

}  // namespace eng
