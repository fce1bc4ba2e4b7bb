/*
 * Hands playback calls on to the eng_audio_ functions on the JavaScript side, passing strings as C
 * strings and reading nonzero answers as success. What is loaded or playing is kept over there;
 * the only state here is the next effect id. A driver is made only after eng_audio_open succeeds,
 * so the close in the destructor has an open to match.
 */
#include "engine/audio/web/WebAudioDriver.h"

// WebAudio.js
extern "C" {
int eng_audio_open();
void eng_audio_close();
int eng_audio_load(const char* path);
int eng_audio_play_music(const char* path, int loop);
void eng_audio_stop_music();
void eng_audio_pause_music();
void eng_audio_resume_music();
int eng_audio_music_playing();
// `music` picks which volume is set: 1 for the music, 0 for the effects.
void eng_audio_set_volume(int music, double volume);
int eng_audio_play_effect(unsigned id, const char* path, int loop);
void eng_audio_stop_effect(unsigned id);
void eng_audio_stop_all_effects();
void eng_audio_unload(const char* path);
}

namespace eng {

std::unique_ptr<AudioDriver> WebAudioDriver::open(std::string* why) {
    if (!eng_audio_open()) {
        if (why) *why = "the page has no Web Audio";
        return nullptr;
    }
    return std::unique_ptr<AudioDriver>(new WebAudioDriver);
}

WebAudioDriver::~WebAudioDriver() {
    eng_audio_close();
}

bool WebAudioDriver::playMusic(const std::string& path, bool loop) {
    return eng_audio_play_music(path.c_str(), loop) != 0;
}
void WebAudioDriver::stopMusic() {
    eng_audio_stop_music();
}
void WebAudioDriver::pauseMusic() {
    eng_audio_pause_music();
}
void WebAudioDriver::resumeMusic() {
    eng_audio_resume_music();
}
bool WebAudioDriver::preloadMusic(const std::string& path) {
    return eng_audio_load(path.c_str()) != 0;
}
bool WebAudioDriver::musicPlaying() const {
    return eng_audio_music_playing() != 0;
}
void WebAudioDriver::setMusicVolume(float volume) {
    eng_audio_set_volume(1, volume);
}

// The id is chosen here and passed along, so a later stopEffect can name the sound. A refused play
// uses up its id all the same: if 5 is refused, the caller gets 0 and the next effect is 6.
unsigned WebAudioDriver::playEffect(const std::string& path, bool loop) {
    unsigned id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // 0 means "nothing plays"
    return eng_audio_play_effect(id, path.c_str(), loop) ? id : 0;
}
void WebAudioDriver::stopEffect(unsigned id) {
    eng_audio_stop_effect(id);
}
void WebAudioDriver::stopAllEffects() {
    eng_audio_stop_all_effects();
}
bool WebAudioDriver::preloadEffect(const std::string& path) {
    return eng_audio_load(path.c_str()) != 0;
}
void WebAudioDriver::unloadEffect(const std::string& path) {
    eng_audio_unload(path.c_str());
}
void WebAudioDriver::setEffectsVolume(float volume) {
    eng_audio_set_volume(0, volume);
}

}  // namespace eng
