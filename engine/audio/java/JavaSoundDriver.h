#pragma once
// Sound through the platform's own players on the Java side (a media player
// for the music, a sound pool for the effects), reached with the Java-call
// facility, so the library carries no audio stack of its own on the phone.
//
// The Java class (kClass) has one static method per operation. Effect ids are
// made here and handed over with each effect, so the ids the app holds are the
// ones the Java side knows. A Java exception is cleared and logged by the
// facility; the operation then counts as failed (no music, effect id 0).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDriver.h"
#include "engine/java/Java.h"

namespace eng {

class JavaSoundDriver : public AudioDriver {
  public:
    static constexpr const char* kClass = "com/ovaleaf/engine/EngineSound";

    // Null, with the reason in `why`, when the class or one of its methods is
    // missing, or its open() answers false (no players on this device).
    static std::unique_ptr<AudioDriver> open(std::string* why);
    ~JavaSoundDriver() override;

    const char* name() const override { return "java"; }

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

    // The Java methods, one per operation.
    // clang-format off
    enum Op {
        Open, Close,
        PlayMusic, StopMusic, PauseMusic, ResumeMusic, PreloadMusic, IsMusicPlaying, SetMusicVolume,
        PlayEffect, StopEffect, StopAllEffects, PreloadEffect, UnloadEffect, SetEffectsVolume,
        kOps
    };
    // clang-format on

  private:
    explicit JavaSoundDriver(std::vector<JavaMethod> methods);
    JavaResult call(Op op, const JavaArgs& args = {}) const;

    std::vector<JavaMethod> methods_;  // by Op
    unsigned nextId_ = 1;
};

}  // namespace eng
