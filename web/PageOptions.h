#pragma once
// The page's settings, from its address: index.html?seed=7&tablet&script. The
// page hands each one to the program as an option (seed=7 as --seed=7), so
// they are read here, in C++, with the same checks as the desktop's options.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng::web {

struct PageOptions {
    // Driven by storybook.command(): time moves only by the commands, as in
    // the headless program; the page's own frames only draw.
    bool script = false;
    std::optional<uint32_t> seed;
    int width = 0, height = 0;  // the canvas's pixels (0: the laid-out size times the pixel ratio)
    bool tablet = false;
    bool offline = false;
    std::vector<std::string> installed;
    bool closeAnswer = false;  // the close dialog's answer in a scripted page (no)
    std::string recServer;     // "" = the page's own address
    std::string audio;         // "web" (the default) or "none"
    bool mute = false;
    std::string open;  // a screen's class name to open once the home menu is up
};

// Fills `out` from argv; false with a one-line `error` on a bad setting.
bool parsePageOptions(int argc, const char* const* argv, PageOptions* out, std::string* error);
// The settings the page takes, one a line.
std::string pageOptionsHelp();

}  // namespace eng::web
