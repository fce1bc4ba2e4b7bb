/*
 * Maps the --audio names to engine drivers and applies the choice, the mute state and the shutdown
 * to the one shared Audio object. The kChoices table decides both which names are valid and which
 * driver each one opens, so the two cannot disagree.
 */
#include "desktop/Sound.h"

#include "desktop/DesktopApp.h"
#include "desktop/Start.h"
#include "engine/audio/Audio.h"
#include "host/ScriptRunner.h"

namespace eng::desktop {

namespace {

// --audio names and the engine drivers they open; "none" is the recording one.
struct Choice {
    const char* option;
    const char* driver;
};
const Choice kChoices[] = {
#ifdef ENG_HAVE_SDL_MIXER
    {"sdl", "sdl_mixer"},
#endif
    {"none", "recording"},
};

const Choice* choice(const std::string& name) {
    for (const Choice& c : kChoices)
        if (name == c.option) return &c;
    return nullptr;
}

}  // namespace

std::string audioChoices() {
    std::string s;
    for (const Choice& c : kChoices) s += (s.empty() ? "" : "|") + std::string(c.option);
    return s;
}

bool isAudioChoice(const std::string& name) {
    return choice(name) != nullptr;
}

void startSound(const Options& options) {
    // A name given in the options wins; without one, the mode decides.
    std::string name = options.audio.empty() ? (options.headless ? "none" : "sdl") : options.audio;
    // A build without the mixer plays a window silently rather than refusing it.
    if (const Choice* c = choice(name)) Audio::shared().start(c->driver);
    if (options.mute) Audio::shared().setMuted(true);
}

void stopSound() {
    Audio::shared().setDriver(nullptr);
}

void toggleMute() {
    Audio& a = Audio::shared();
    a.setMuted(!a.muted());
}

void addSoundCommands(host::ScriptRunner& runner) {
    using host::ScriptRunner;
    using Args = ScriptRunner::Args;
    using Result = ScriptRunner::Result;
    // The command asks the host to toggle, the same call WindowInput makes for the M key, so both
    // take one path.
    runner.addCommand(
        "mute", {0, 0, "", [](ScriptRunner& s, const Args&, Result&) { s.host().toggleMute(); }});
}

}  // namespace eng::desktop
