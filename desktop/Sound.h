#pragma once
// The desktop's sound: which device a run opens (--audio, --mute), the M key's
// mute, and the script commands that play a phone's part in it.
#include <string>

#include "desktop/Options.h"

namespace eng::host {
class ScriptRunner;
}

namespace eng::desktop {

// The --audio names this build has, as "sdl|none".
std::string audioChoices();
bool isAudioChoice(const std::string& name);

// Opens the device the options ask for (a window: sdl, headless: none); one
// that fails leaves the silent recording driver in place. Then --mute.
void startSound(const Options& options);
// Closes the device (the end of the run).
void stopSound();
// Mutes or unmutes music and effects (the M key).
void toggleMute();

// The script command mute (as the M key).
void addSoundCommands(host::ScriptRunner& runner);

}  // namespace eng::desktop
