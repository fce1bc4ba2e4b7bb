/*
 * Turns the command line into an Options value and supplies the help text and default folders. One
 * table describes each option by name, argument, help and setter; parseOptions() looks arguments
 * up in it and helpText() prints it, so a new row serves both. The setters check single values,
 * while rules that join two options are checked after the whole line has been read.
 */
#include "desktop/Options.h"

#include <cstdlib>
#include <functional>
#include <vector>

#include "desktop/Sound.h"
#include "engine/base/Numbers.h"

#ifndef STORYBOOK_ASSET_DIR
// Used when the build defines no asset path. A replacement must also be a string literal, because
// the --assets help text joins it to its neighbours at compile time.
#define STORYBOOK_ASSET_DIR "assets"
#endif

namespace eng::desktop {

namespace {

// 64-bit on every target: a seed up to 4294967295 must parse where long is 32 bits.
bool toInt(const std::string& s, int64_t min, int64_t max, int64_t* out) {
    return parseInteger(s, min, max, out);
}

// "sdl|none": the --audio names this build has.
const std::string& audioArg() {
    // Static because the option table keeps the c_str() of this string for the whole run; a
    // temporary would leave that pointer dangling.
    static const std::string arg = audioChoices();
    return arg;
}

// One row of the table. `set` stores the value and returns false to reject it. A flag's setter
// gets an empty string and returns the true it has just assigned, so it cannot fail; that matters
// because the bad-value message appends `arg`, which is null for a flag.
struct Option {
    const char* name;
    const char* arg;  // nullptr: a flag
    const char* help;
    std::function<bool(Options&, const std::string&)> set;
};

// Built on the first call and kept, so pointers to its rows stay valid. Row order is the order of
// the help text. Setters of the form !(o.x = v).empty() assign first and then test, which makes
// "--shots=" an error.
const std::vector<Option>& table() {
    static const std::vector<Option> t = {
        {"--headless", nullptr,
         "no window: EGL surfaceless, draws only for shots (default: a window)",
         [](Options& o, const std::string&) { return o.headless = true; }},
        {"--script", "FILE",
         "play the commands in FILE ('-': standard input, answered line by line)",
         [](Options& o, const std::string& v) { return !(o.script = v).empty(); }},
        {"--shots", "DIR", "where shot PNGs and dump JSON go (default: the current directory)",
         [](Options& o, const std::string& v) { return !(o.shots = v).empty(); }},
        {"--trace", "FILE", "write the trace as JSON lines to FILE (default: none)",
         [](Options& o, const std::string& v) { return !(o.trace = v).empty(); }},
        {"--seed", "N", "seed the random source with N (default: from the OS)",
         [](Options& o, const std::string& v) {
             int64_t n = 0;
             // The upper bound is the largest uint32_t, so the cast below loses nothing.
             if (!toInt(v, 0, UINT32_MAX, &n)) return false;
             o.seed = uint32_t(n);
             return true;
         }},
        {"--data", "DIR",
         "writable directory (default: $XDG_DATA_HOME/storybook or ~/.local/share/storybook)",
         [](Options& o, const std::string& v) { return !(o.data = v).empty(); }},
        {"--assets", "DIR", "asset search path (default: " STORYBOOK_ASSET_DIR ")",
         [](Options& o, const std::string& v) { return !(o.assets = v).empty(); }},
        {"--size", "WxH", "window or headless frame size in pixels (default: 1024x768)",
         [](Options& o, const std::string& v) {
             // Splits at the first 'x': for "640x480" that is index 3, giving "640" and "480".
             size_t x = v.find('x');
             int64_t w = 0, h = 0;
             // Both sides must lie in 1 to 8192. They are parsed into locals, so width is not
             // changed when height turns out to be bad.
             if (x == std::string::npos || !toInt(v.substr(0, x), 1, 8192, &w) ||
                 !toInt(v.substr(x + 1), 1, 8192, &h))
                 return false;
             o.width = int(w), o.height = int(h);
             return true;
         }},
        {"--frames", "N", "window mode: quit after N frames (default: 0, run until closed)",
         [](Options& o, const std::string& v) {
             int64_t n = 0;
             // The bound keeps the count within int for the cast below; 0 is accepted and means no
             // limit.
             if (!toInt(v, 0, 100000000, &n)) return false;
             o.frames = int(n);
             return true;
         }},
        {"--demo", nullptr, "show the engine demo instead of the app",
         [](Options& o, const std::string&) { return o.demo = true; }},
        {"--tablet", nullptr, "start as on a tablet (the tablet flag before launch)",
         [](Options& o, const std::string&) { return o.tablet = true; }},
        {"--stretch", nullptr,
         "stretch the picture over the whole window, as on a phone (default: keep its aspect, "
         "with bars)",
         [](Options& o, const std::string&) { return o.stretch = true; }},
        {"--offline", nullptr, "the Java side reports no network",
         [](Options& o, const std::string&) { return o.offline = true; }},
        {"--installed", "PKG", "the Java side reports package PKG installed (repeatable)",
         [](Options& o, const std::string& v) {
             if (v.empty()) return false;
             // Appends instead of replacing, so each use of the option adds a package.
             o.installed.push_back(v);
             return true;
         }},
        {"--movie", "S", "the intro movie lasts S seconds (default: 0, ends on the next frame)",
         [](Options& o, const std::string& v) {
             char* end = nullptr;
             double s = std::strtod(v.c_str(), &end);
             // strtod stops at the first character it cannot use, so "5s" leaves `end` on the 's'
             // and fails. Empty text needs its own test, as it would read as 0 with nothing left
             // over. The range is written as a negated "inside" test so that NaN, which fails both
             // comparisons, is rejected too.
             if (v.empty() || *end || !(s >= 0 && s <= 3600)) return false;
             o.movieSeconds = s;
             return true;
         }},
        {"--close-answer", "yes|no", "headless answer to the close-the-app dialog (default: no)",
         [](Options& o, const std::string& v) {
             // Just these two exact words pass; "Yes" or "1" is an error rather than a silent no.
             if (v != "yes" && v != "no") return false;
             o.closeAnswer = v == "yes";
             return true;
         }},
        {"--rec-server", "URL",
         "the recommendation server, http(s) address up to the path (default: a demo server "
         "on 127.0.0.1)",
         [](Options& o, const std::string& v) {
             // Only the web: the address must not name a file or another protocol.
             if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) return false;
             // The prefix test looks only at the start, so blanks and line breaks further on are
             // caught here.
             if (v.find_first_of(" \t\r\n") != std::string::npos) return false;
             o.recServer = v;
             return true;
         }},
        {"--no-rec-server", nullptr, "start no demo recommendation server",
         [](Options& o, const std::string&) { return o.noRecServer = true; }},
        {"--audio", audioArg().c_str(),
         "the sound device; none plays silently (default: sdl in a window, none headless)",
         [](Options& o, const std::string& v) { return isAudioChoice(o.audio = v); }},
        {"--mute", nullptr, "start with music and effects muted (the M key toggles)",
         [](Options& o, const std::string&) { return o.mute = true; }},
        {"--open", "NAME",
         "once the home menu is up, open the screen of class NAME (see --list-screens)",
         [](Options& o, const std::string& v) { return !(o.open = v).empty(); }},
        {"--list-screens", nullptr, "print every screen --open and open take, with what it is",
         [](Options& o, const std::string&) { return o.listScreens = true; }},
        {"--record", "FILE", "write the session to FILE as a script that replays it headless",
         [](Options& o, const std::string& v) { return !(o.record = v).empty(); }},
        {"--fullscreen", nullptr, "window mode: start full screen (F11 toggles)",
         [](Options& o, const std::string&) { return o.fullscreen = true; }},
        {"--verbose", nullptr,
         "print every log line (default: warnings and errors; all go to storybook.log in the "
         "data folder)",
         [](Options& o, const std::string&) { return o.verbose = true; }},
        {"--help", nullptr, "show this text",
         [](Options& o, const std::string&) { return o.help = true; }},
    };
    return t;
}

}  // namespace

bool parseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
    // Everything is gathered in a local copy and handed over at the end; on an error `*out` keeps
    // what it had. When an option is given twice the later value wins, except for --installed,
    // which collects.
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        size_t eq = a.find('=');
        // Accepts "--size=800x600" as well as "--size 800x600". The split is at the first '=', so
        // a value may contain further ones.
        bool inlineValue = a.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inlineValue) value = a.substr(eq + 1), a = a.substr(0, eq);
        const Option* opt = nullptr;
        for (const Option& t : table())
            if (a == t.name) opt = &t;
        if (!opt) {
            *error = "unknown option '" + a + "' (see --help)";
            return false;
        }
        // A separate value is the next argument, whatever it looks like; this lets "--script -"
        // name standard input. Advancing `i` keeps the value from being read as an option itself.
        if (opt->arg && !inlineValue) {
            if (i + 1 >= argc) {
                *error = std::string(opt->name) + " needs " + opt->arg;
                return false;
            }
            value = argv[++i];
        } else if (!opt->arg && inlineValue) {
            *error = std::string(opt->name) + " takes no value";
            return false;
        }
        if (!opt->set(o, value)) {
            *error = "bad value '" + value + "' for " + opt->name + " " + opt->arg;
            return false;
        }
    }
    // Checked after the loop because options may come in either order: --demo can follow --open.
    if (!o.open.empty() && o.demo) {
        *error = "--open opens the app's screens, not the demo's";
        return false;
    }
    // --help lifts this rule, so asking for help alongside --script in window mode does not end in
    // an error.
    if (!o.script.empty() && !o.headless && !o.help) {
        *error = "--script needs --headless";
        return false;
    }
    *out = o;
    return true;
}

std::string helpText() {
    std::string s =
        "usage: storybook [options]\n"
        "Plays the storybook app in a window (mouse = touch, Escape or Backspace = back key,\n"
        "F11 = full screen), or with --headless from a script of commands.\n\noptions:\n";
    for (const Option& t : table()) {
        std::string left = std::string("  ") + t.name + (t.arg ? std::string(" ") + t.arg : "");
        // Pads short entries only; without the test, resize would cut long ones. "  --seed N" has
        // 10 characters and grows to 20, while "  --close-answer yes|no" has 23 and stays whole,
        // its help following after one space.
        if (left.size() < 20) left.resize(20, ' ');
        s += left + " " + t.help + "\n";
    }
    s +=
        "\nscript commands (design coordinates, 1024x768, origin bottom-left):\n"
        "  wait S | down X Y | move X Y | up X Y | tap X Y | drag X1 Y1 X2 Y2 S | back\n"
        "  step S [N]: N frames (1) of S seconds each | open NAME\n"
        "  shot NAME | dump NAME | dump - | quit\n"
        "  mute: as the M key | background | foreground: the app leaving and regaining the screen\n"
        "  net: wait (real time, at most 10 s) until every HTTP answer has been delivered\n";
    return s;
}

std::string defaultDataDir() {
    // A variable that is set but empty counts as unset here and below. With neither one usable,
    // the result is a folder relative to the current directory. The path is only composed, not
    // created.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/storybook";
    if (const char* h = std::getenv("HOME"); h && *h)
        return std::string(h) + "/.local/share/storybook";
    return "storybook-data";
}

std::string defaultAssetDir() {
    return STORYBOOK_ASSET_DIR;
}

}  // namespace eng::desktop
