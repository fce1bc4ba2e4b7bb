/*
 * Gives callers one front for sound: it resolves file names, hands the paths to the open driver,
 * and records play requests in the trace, with an error field when they fail. The recording driver
 * is in place from construction, so calls work before start() has opened another. Volumes and the
 * mute flag are kept here and applied again whenever the driver is replaced.
 */
#include "engine/audio/Audio.h"

#include <cmath>

#include "engine/assets/Files.h"
#include "engine/audio/java/JavaSoundDriver.h"
#include "engine/audio/recording/RecordingDriver.h"
#include "engine/base/Log.h"
#include "engine/trace/Trace.h"
#ifdef ENG_HAVE_SDL_MIXER
#include "engine/audio/sdl_mixer/SdlMixerDriver.h"
#endif
#ifdef ENG_HAVE_WEB_AUDIO
#include "engine/audio/web/WebAudioDriver.h"
#endif

namespace eng {

namespace {

// Takes the same argument as the other open functions so it fits the table, but ignores it since
// it has no failure to explain.
std::unique_ptr<AudioDriver> openRecording(std::string* = nullptr) {
    return std::make_unique<RecordingDriver>();
}

// Order is preference: start() with an empty name takes the first driver that opens. The recording
// driver stands last and cannot decline, so such a start always ends with a driver.
const AudioBootstrap kDrivers[] = {
#ifdef ENG_HAVE_SDL_MIXER
    {"sdl_mixer", &SdlMixerDriver::open},
#endif
#ifdef ENG_HAVE_WEB_AUDIO
    {"web_audio", &WebAudioDriver::open},
#endif
    {"java", &JavaSoundDriver::open},
    {"recording", &openRecording},
};

// Writes to out only for a real number, so NaN leaves the stored volume alone and returns false.
// Otherwise 1.7 becomes 1, -0.2 becomes 0, and infinities clamp the same way.
bool clampVolume(float in, float& out, const char* what) {
    if (std::isnan(in)) {
        log("audio: %s volume is not a number, kept %.2f", what, out);
        return false;
    }
    out = in < 0.0f ? 0.0f : in > 1.0f ? 1.0f : in;
    return true;
}

Json::Value fileField(const std::string& file) {
    Json::Value f(Json::objectValue);
    f["file"] = file;
    return f;
}

}  // namespace

Audio& Audio::shared() {
    // Allocated and never deleted, so sound calls made during static destruction still find a live
    // object.
    static Audio* audio = new Audio;
    return *audio;
}

Audio::Audio() : driver_(openRecording()) {}

std::vector<std::string> Audio::driverNames() {
    std::vector<std::string> names;
    for (const auto& d : kDrivers) names.emplace_back(d.name);
    return names;
}

bool Audio::start(const std::string& name) {
    bool known = false;
    for (const auto& d : kDrivers) {
        // An empty name matches every entry. A given name tries only its own, and if that fails
        // the current driver stays.
        if (!name.empty() && name != d.name) continue;
        known = true;
        std::string why;
        if (auto driver = d.open(&why)) {
            setDriver(std::move(driver));
            return true;
        }
        // One line per failure, saying why and what sounds instead.
        logWarning("audio: %s did not open (%s); sound stays with %s", d.name, why.c_str(),
                   driverName());
    }
    if (!known)
        logWarning("audio: no driver \"%s\"; sound stays with %s", name.c_str(), driverName());
    return false;
}

void Audio::setDriver(std::unique_ptr<AudioDriver> driver) {
    // The old driver goes first: two mixers can't hold the device at once.
    driver_.reset();
    // A null driver means the recording one, so driver_ is never left empty for the other methods,
    // which use it unchecked.
    driver_ = driver ? std::move(driver) : openRecording();
    // A new driver knows nothing of the volumes or mute set earlier. Music and effects that were
    // playing are not started again.
    applyVolumes();
}

void Audio::applyVolumes() {
    // Muting sends zero but leaves the stored volumes untouched, so unmuting brings back the last
    // values, including any set while muted.
    driver_->setMusicVolume(muted_ ? 0.0f : musicVolume_);
    driver_->setEffectsVolume(muted_ ? 0.0f : effectsVolume_);
}

void Audio::setMuted(bool muted) {
    muted_ = muted;
    applyVolumes();
    Json::Value f(Json::objectValue);
    f["muted"] = muted;
    Trace::shared().record("audio-mute", f);
}

// Returns an empty path when the file is missing, already logged and counted, so callers need not
// report it again.
std::string Audio::locate(const std::string& file, const char* what) {
    std::string path = Files::shared().fullPath(file);
    if (path.empty()) {
        logWarning("audio: no %s file \"%s\"", what, file.c_str());
        Files::shared().noteMiss(file);
    }
    return path;
}

void Audio::playMusic(const std::string& file, bool loop) {
    Json::Value f = fileField(file);
    f["loop"] = loop;
    std::string path = locate(file, "music");
    if (path.empty()) {
        f["error"] = "missing";
    } else if (!driver_->playMusic(path, loop)) {
        logWarning("audio: cannot play music \"%s\"", file.c_str());
        f["error"] = "undecodable";
    }
    Trace::shared().record("music", f);
}

void Audio::stopMusic() {
    driver_->stopMusic();
    Trace::shared().record("music-stop");
}

void Audio::pauseMusic() {
    driver_->pauseMusic();
    Trace::shared().record("music-pause");
}

void Audio::resumeMusic() {
    driver_->resumeMusic();
    Trace::shared().record("music-resume");
}

void Audio::preloadMusic(const std::string& file) {
    std::string path = locate(file, "music");
    if (!path.empty() && !driver_->preloadMusic(path))
        logWarning("audio: cannot load music \"%s\"", file.c_str());
}

bool Audio::isMusicPlaying() const {
    return driver_->musicPlaying();
}

void Audio::setMusicVolume(float volume) {
    // clampVolume stores the new value even while muted; only the driver call is held back, and
    // setMuted(false) delivers it later.
    if (clampVolume(volume, musicVolume_, "music") && !muted_)
        driver_->setMusicVolume(musicVolume_);
}

unsigned Audio::playEffect(const std::string& file, bool loop) {
    Json::Value f = fileField(file);
    if (loop) f["loop"] = true;
    unsigned id = 0;
    std::string path = locate(file, "effect");
    if (path.empty()) {
        f["error"] = "missing";
    } else if ((id = driver_->playEffect(path, loop)) == 0) {
        logWarning("audio: cannot play effect \"%s\"", file.c_str());
        f["error"] = "undecodable";
    }
    Trace::shared().record("effect", f);
    return id;
}

void Audio::stopEffect(unsigned id) {
    // Skips the 0 that a failed playEffect returns, so callers may pass on its result without
    // checking.
    if (id != 0) driver_->stopEffect(id);
}

void Audio::stopAllEffects() {
    driver_->stopAllEffects();
    Trace::shared().record("effects-stop");
}

void Audio::preloadEffect(const std::string& file) {
    std::string path = locate(file, "effect");
    if (!path.empty() && !driver_->preloadEffect(path))
        logWarning("audio: cannot load effect \"%s\"", file.c_str());
}

void Audio::unloadEffect(const std::string& file) {
    // Unloading something never loaded is harmless, so no miss is counted here.
    std::string path = Files::shared().fullPath(file);
    if (!path.empty()) driver_->unloadEffect(path);
}

void Audio::setEffectsVolume(float volume) {
    if (clampVolume(volume, effectsVolume_, "effects") && !muted_)
        driver_->setEffectsVolume(effectsVolume_);
}

}  // namespace eng
