/*
 * Opens SDL2_mixer with float samples, hangs the Limiter on the finished mix and plays files from
 * two caches keyed by path, one for music and one for effects. Play and preload share the same
 * lookups, so a preloaded file is not loaded again. Effects run on a fixed set of mixer channels,
 * and channelIds_ ties a channel to the id last handed out for it, which is how a later stop finds
 * its sound.
 */
#include "engine/audio/sdl_mixer/SdlMixerDriver.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/Limiter.h"
#include "engine/base/Log.h"

namespace eng {

namespace {
// playEffect returns 0 while all of these are busy.
constexpr int kChannels = 32;
int mixVolume(float v) {
    return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f);
}
}  // namespace

std::unique_ptr<AudioDriver> SdlMixerDriver::open(std::string* why) {
    std::unique_ptr<SdlMixerDriver> d(new SdlMixerDriver);
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *why = std::string("SDL audio did not start: ") + SDL_GetError();
            return nullptr;
        }
        d->ownsSubsystem_ = true;
    }
    int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
    int got = Mix_Init(wanted);
    // A missing decoder is only a warning, since files in the other formats still play.
    if ((got & wanted) != wanted) logWarning("audio: some decoders missing: %s", Mix_GetError());
    // Mixed in floats, which SDL adds up without clipping, and limited below
    // full scale after the mix; SDL converts to what the device takes.
    if (Mix_OpenAudioDevice(44100, AUDIO_F32SYS, 2, 1024, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) !=
        0) {
        *why = std::string("cannot open the audio device: ") + Mix_GetError();
        Mix_Quit();
        if (d->ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // d is destroyed on return, and its destructor would otherwise quit the subsystem a second
        // time.
        d->ownsSubsystem_ = false;
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    d->channelIds_.assign(kChannels, 0);
    int rate = 0, channels = 0;
    Uint16 format = 0;
    // The device may have changed the rate and channel count, so the limiter is built from what
    // was really opened.
    if (Mix_QuerySpec(&rate, &format, &channels) && format == AUDIO_F32SYS) {
        d->limiter_ = std::make_unique<Limiter>(rate, channels);
        Mix_SetPostMix(
            [](void* limiter, Uint8* stream, int bytes) {
                auto* l = static_cast<Limiter*>(limiter);
                // From bytes to frames: 8192 bytes of stereo floats are 2048 samples, so 1024
                // frames.
                l->process(reinterpret_cast<float*>(stream),
                           size_t(bytes) / sizeof(float) / size_t(l->channels()));
            },
            d->limiter_.get());
    } else {
        logWarning("audio: the mixer did not get floats (format 0x%x); loud moments may clip",
                   unsigned(format));
    }
    return d;
}

// The hook goes first because it holds a bare pointer to limiter_; sounds are halted before the
// chunks and music they read are freed, and the device closes after that.
SdlMixerDriver::~SdlMixerDriver() {
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    for (auto& [path, m] : musics_) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Loaded music stays until the driver goes. A failed load is not stored, so the next call tries
// the file again.
Mix_Music* SdlMixerDriver::music(const std::string& path) {
    auto it = musics_.find(path);
    if (it != musics_.end()) return it->second;
    Mix_Music* m = Mix_LoadMUS(path.c_str());
    if (!m) {
        logWarning("audio: cannot decode %s: %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    musics_[path] = m;
    return m;
}

Mix_Chunk* SdlMixerDriver::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(path.c_str());
    if (!c) {
        logWarning("audio: cannot decode %s: %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    chunks_[path] = c;
    return c;
}

bool SdlMixerDriver::playMusic(const std::string& path, bool loop) {
    Mix_Music* m = music(path);
    if (!m) return false;
    // Mix_PlayMusic counts plays, so 1 is once; Mix_PlayChannel in playEffect counts repeats, so
    // there 0 is once.
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
        logWarning("audio: cannot play %s: %s", path.c_str(), Mix_GetError());
        return false;
    }
    return true;
}

void SdlMixerDriver::stopMusic() {
    Mix_HaltMusic();
}
void SdlMixerDriver::pauseMusic() {
    Mix_PauseMusic();
}
void SdlMixerDriver::resumeMusic() {
    Mix_ResumeMusic();
}
bool SdlMixerDriver::preloadMusic(const std::string& path) {
    return music(path) != nullptr;
}
bool SdlMixerDriver::musicPlaying() const {
    // Paused music still counts as playing to the mixer, hence the second test.
    return Mix_PlayingMusic() && !Mix_PausedMusic();
}
void SdlMixerDriver::setMusicVolume(float volume) {
    Mix_VolumeMusic(mixVolume(volume));
}

unsigned SdlMixerDriver::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0 || channel >= kChannels) {
        logWarning("audio: no free channel for %s: %s", path.c_str(), Mix_GetError());
        return 0;
    }
    Mix_Volume(channel, effectsVolume_);
    unsigned id = nextId_++;
    // 0 means failure to the caller, so the count skips it when it wraps.
    if (nextId_ == 0) nextId_ = 1;
    channelIds_[channel] = id;
    return id;
}

void SdlMixerDriver::stopEffect(unsigned id) {
    // Channels are reused and remember only their last id: once effect 40 takes over the channel
    // of effect 7, stopping 7 finds nothing and 40 plays on.
    for (int ch = 0; ch < kChannels; ++ch)
        if (channelIds_[ch] == id && Mix_Playing(ch)) Mix_HaltChannel(ch);
}

void SdlMixerDriver::stopAllEffects() {
    Mix_HaltChannel(-1);
}
bool SdlMixerDriver::preloadEffect(const std::string& path) {
    return chunk(path) != nullptr;
}

void SdlMixerDriver::unloadEffect(const std::string& path) {
    auto it = chunks_.find(path);
    if (it == chunks_.end()) return;
    // A chunk still sounding must be silenced before its samples go away.
    for (int ch = 0; ch < kChannels; ++ch)
        if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
    Mix_FreeChunk(it->second);
    chunks_.erase(it);
}

void SdlMixerDriver::setEffectsVolume(float volume) {
    effectsVolume_ = mixVolume(volume);
    Mix_Volume(-1, effectsVolume_);
}

}  // namespace eng
