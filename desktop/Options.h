#pragma once
// The storybook program's command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng::desktop {

struct Options {
    bool headless = false;
    std::string script;       // "" none, "-" standard input
    std::string shots = ".";  // where shot and dump files go
    std::string trace;        // "" none
    std::optional<uint32_t> seed;
    std::string data;                // writable directory ("" = the per-user default)
    std::string assets;              // asset search path ("" = the generated pack)
    int width = 1024, height = 768;  // window or headless frame, pixels
    int frames = 0;                  // window mode: quit after this many frames (0 = never)
    bool help = false;
    std::string open;          // a screen's class name to open once the home menu is up
    bool listScreens = false;  // print the names open takes and stop
    std::string record;        // "" none: write the session as a replayable script
    bool fullscreen = false;   // window mode: start full screen (F11 toggles)
    bool stretch = false;      // the picture fills the window, as on a phone (default: bars)
    bool verbose = false;      // every log line on the terminal (default: warnings and errors)
    // The app's Java side.
    bool demo = false;                   // the engine demo instead of the app
    bool tablet = false;                 // the tablet flag before launch
    bool offline = false;                // "isNetWork" answers false
    std::vector<std::string> installed;  // packages "isAppInstalled" knows
    double movieSeconds = 0;             // how long the (absent) intro movie lasts
    bool closeAnswer = false;            // headless answer of the close dialog: yes
    // The recommendation server: an address up to the path ("" = the demo
    // server on 127.0.0.1, or none with noRecServer).
    std::string recServer;
    bool noRecServer = false;
    // Sound: "sdl", "none" ("" = sdl in a window, none headless); start muted.
    std::string audio;
    bool mute = false;
};

// Fills `out` from argv; false with a one-line `error` on a bad command line.
bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error);
// The --help text, every option with its default.
std::string helpText();
// The per-user data directory: $XDG_DATA_HOME/storybook, else ~/.local/share/storybook.
std::string defaultDataDir();
// The asset pack compiled in.
std::string defaultAssetDir();

}  // namespace eng::desktop
