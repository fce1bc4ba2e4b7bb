/*
 * Stands in for a real player without making a sound: calls are appended to calls_, and the music,
 * loop, pause and effect fields follow what a player would be doing. Operations are noted before
 * the file is checked, so failed attempts are in the list too.
 */
#include "engine/audio/recording/RecordingDriver.h"

#include <filesystem>

namespace eng {

namespace {
// No decoder here; an empty file is the one thing no real decoder accepts either.
bool decodable(const std::string& path) {
    // With an error_code a missing file gives false instead of an exception. `ec` must be tested
    // as well as the size, because on error file_size returns the largest value, not 0.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    return !ec && size > 0;
}
}  // namespace

void RecordingDriver::note(const char* op, const std::string& path, bool loop) {
    calls_.push_back({op, path, loop});
}

bool RecordingDriver::playMusic(const std::string& path, bool loop) {
    note("playMusic", path, loop);
    // A refused file leaves the earlier music and its pause state as they were.
    if (!decodable(path)) return false;
    music_ = path;
    loop_ = loop;
    paused_ = false;
    return true;
}

void RecordingDriver::stopMusic() {
    note("stopMusic");
    music_.clear();
    paused_ = false;
}

void RecordingDriver::pauseMusic() {
    note("pauseMusic");
    // With no music there is nothing to pause, so the flag stays off.
    if (!music_.empty()) paused_ = true;
}

void RecordingDriver::resumeMusic() {
    note("resumeMusic");
    paused_ = false;
}

bool RecordingDriver::preloadMusic(const std::string& path) {
    note("preloadMusic", path);
    return decodable(path);
}

unsigned RecordingDriver::playEffect(const std::string& path, bool loop) {
    note("playEffect", path, loop);
    if (!decodable(path)) return 0;
    effects_.insert(path);
    unsigned id = nextId_++;
    sounding_[id] = path;
    return id;
}

void RecordingDriver::stopEffect(unsigned id) {
    note("stopEffect");
    sounding_.erase(id);
}

void RecordingDriver::stopAllEffects() {
    note("stopAllEffects");
    sounding_.clear();
}

bool RecordingDriver::preloadEffect(const std::string& path) {
    note("preloadEffect", path);
    if (!decodable(path)) return false;
    effects_.insert(path);
    return true;
}

void RecordingDriver::unloadEffect(const std::string& path) {
    note("unloadEffect", path);
    effects_.erase(path);
    // Unloading also ends the sounds still playing from that file, whatever their ids.
    std::erase_if(sounding_, [&](const auto& kv) { return kv.second == path; });
}

}  // namespace eng
