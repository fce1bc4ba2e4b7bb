/*
 * Forwards each driver operation to a static Java method found once, when the driver opens. open()
 * looks up the whole table, refuses if anything is missing, lets the Java side open its players,
 * and only then builds the driver. After that the methods go through call(), which picks the
 * method by its Op number, and a false answer becomes a failed operation.
 */
#include "engine/audio/java/JavaSoundDriver.h"

#include <cstdint>
#include <iterator>
#include <vector>

namespace eng {

namespace {

// What the Java class offers, in the order of JavaSoundDriver::Op.
struct Entry {
    const char* name;
    const char* sig;
};
// Indexed by Op, so a new operation goes at the same place in both lists. Signatures are in JNI
// form: "(Ljava/lang/String;ZI)Z" takes a string, a boolean and an int, and returns a boolean.
const Entry kMethods[] = {
    {"open", "()Z"},
    {"close", "()V"},
    {"playMusic", "(Ljava/lang/String;Z)Z"},
    {"stopMusic", "()V"},
    {"pauseMusic", "()V"},
    {"resumeMusic", "()V"},
    {"preloadMusic", "(Ljava/lang/String;)Z"},
    {"isMusicPlaying", "()Z"},
    {"setMusicVolume", "(F)V"},
    {"playEffect", "(Ljava/lang/String;ZI)Z"},
    {"stopEffect", "(I)V"},
    {"stopAllEffects", "()V"},
    {"preloadEffect", "(Ljava/lang/String;)Z"},
    {"unloadEffect", "(Ljava/lang/String;)V"},
    {"setEffectsVolume", "(F)V"},
};
// Catches a differing length only; two swapped entries would still compile.
static_assert(std::size(kMethods) == JavaSoundDriver::kOps);

// Ids travel as Java ints: 1..INT32_MAX, then round again.
constexpr unsigned kLastId = INT32_MAX;

}  // namespace

std::unique_ptr<AudioDriver> JavaSoundDriver::open(std::string* why) {
    std::vector<JavaMethod> methods;
    std::string missing;
    size_t found = 0;
    // Goes through the whole table rather than stopping at the first gap, so `why` can name all
    // the missing methods at once.
    for (const Entry& e : kMethods) {
        methods.push_back(Java::shared().findStatic(kClass, e.name, e.sig));
        if (methods.back())
            ++found;
        else
            missing += (missing.empty() ? "" : ", ") + std::string(e.name) + e.sig;
    }
    // Not one method found is reported as a missing class; a partial set is reported by name
    // below.
    if (found == 0) {
        *why = std::string("no Java class ") + kClass;
        return nullptr;
    }
    if (!missing.empty()) {
        *why = std::string(kClass) + " lacks " + missing;
        return nullptr;
    }
    if (!methods[Open].call().value) {
        *why = "the Java side could not open its players";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<AudioDriver>(new JavaSoundDriver(std::move(methods)));
}

JavaSoundDriver::JavaSoundDriver(std::vector<JavaMethod> methods) : methods_(std::move(methods)) {}

// A driver object exists only after the Java open() answered true, so this close always has an
// open to match.
JavaSoundDriver::~JavaSoundDriver() {
    call(Close);
}

JavaResult JavaSoundDriver::call(Op op, const JavaArgs& args) const {
    return methods_[op].call(args);
}

bool JavaSoundDriver::playMusic(const std::string& path, bool loop) {
    return call(PlayMusic, {path, loop}).value;
}
void JavaSoundDriver::stopMusic() {
    call(StopMusic);
}
void JavaSoundDriver::pauseMusic() {
    call(PauseMusic);
}
void JavaSoundDriver::resumeMusic() {
    call(ResumeMusic);
}
bool JavaSoundDriver::preloadMusic(const std::string& path) {
    return call(PreloadMusic, {path}).value;
}
bool JavaSoundDriver::musicPlaying() const {
    return call(IsMusicPlaying).value;
}
void JavaSoundDriver::setMusicVolume(float volume) {
    call(SetMusicVolume, {volume});
}

// The id is used up even if the effect fails to play. After 2147483647 the next is 1, skipping 0,
// which means nothing plays.
unsigned JavaSoundDriver::playEffect(const std::string& path, bool loop) {
    unsigned id = nextId_;
    nextId_ = nextId_ >= kLastId ? 1 : nextId_ + 1;
    return call(PlayEffect, {path, loop, int32_t(id)}).value ? id : 0;
}
void JavaSoundDriver::stopEffect(unsigned id) {
    // Above kLastId the cast below would give a negative Java int.
    if (id == 0 || id > kLastId) return;  // never one of ours
    call(StopEffect, {int32_t(id)});
}
void JavaSoundDriver::stopAllEffects() {
    call(StopAllEffects);
}
bool JavaSoundDriver::preloadEffect(const std::string& path) {
    return call(PreloadEffect, {path}).value;
}
void JavaSoundDriver::unloadEffect(const std::string& path) {
    call(UnloadEffect, {path});
}
void JavaSoundDriver::setEffectsVolume(float volume) {
    call(SetEffectsVolume, {volume});
}

}  // namespace eng
