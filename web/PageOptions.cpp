/*
 * Reads the program's arguments into PageOptions through one table of settings, each with its
 * name, argument form, help text and a function that checks and stores the value.
 * parsePageOptions() looks up each argument there, and pageOptionsHelp() prints the same table, so
 * a new entry is both accepted and listed. Parsing fills a local copy that reaches the caller only
 * when every argument was good.
 */
#include "web/PageOptions.h"

#include <cstdlib>
#include <functional>

#include "engine/base/Numbers.h"
#include "host/ScreenTable.h"

namespace eng::web {

namespace {

struct Setting {
    const char* name;  // as in the address, without the leading "--"
    const char* arg;   // nullptr: a flag
    const char* help;
    // Stores the value, or returns false to have it refused. A flag's function ignores its text
    // and returns the true it has just assigned.
    std::function<bool(PageOptions&, const std::string&)> set;
};

const std::vector<Setting>& table() {
    // Built on the first call and then shared, so pointers to its entries stay valid after a
    // lookup.
    static const std::vector<Setting> t = {
        {"script", nullptr,
         "driven by storybook.command(): time moves only by the commands (default: real time)",
         [](PageOptions& o, const std::string&) { return o.script = true; }},
        {"seed", "N", "seed the random source with N, 0..4294967295 (default: from the browser)",
         [](PageOptions& o, const std::string& v) {
             // Wider than the stored seed, so that the upper bound 4294967295 fits before the
             // value is narrowed.
             int64_t n = 0;
             if (!parseInteger(v, 0, UINT32_MAX, &n)) return false;
             o.seed = uint32_t(n);
             return true;
         }},
        {"size", "WxH", "the canvas in pixels (default: as laid out, times the pixel ratio)",
         [](PageOptions& o, const std::string& v) {
             // "640x480" splits at index 3 into 640 and 480. Both sides must lie in 1..8192, since
             // 0 is kept to mean the laid-out size.
             size_t x = v.find('x');
             int64_t w = 0, h = 0;
             if (x == std::string::npos || !parseInteger(v.substr(0, x), 1, 8192, &w) ||
                 !parseInteger(v.substr(x + 1), 1, 8192, &h))
                 return false;
             o.width = int(w), o.height = int(h);
             return true;
         }},
        {"tablet", nullptr, "start as on a tablet: the canvas keeps its aspect",
         [](PageOptions& o, const std::string&) { return o.tablet = true; }},
        {"offline", nullptr, "the Java side reports no network (default: as the browser says)",
         [](PageOptions& o, const std::string&) { return o.offline = true; }},
        {"installed", "PKG", "the Java side reports package PKG installed (repeatable)",
         [](PageOptions& o, const std::string& v) {
             if (v.empty()) return false;
             o.installed.push_back(v);
             return true;
         }},
        {"close-answer", "yes|no", "a scripted page's answer to the close dialog (default: no)",
         [](PageOptions& o, const std::string& v) {
             if (v != "yes" && v != "no") return false;
             o.closeAnswer = v == "yes";
             return true;
         }},
        {"rec-server", "URL",
         "the recommendation server, http(s) address up to the path (default: this page's own)",
         [](PageOptions& o, const std::string& v) {
             // rfind with position 0 matches only at the start, so this is a prefix test.
             if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) return false;
             if (v.find_first_of(" \t\r\n") != std::string::npos) return false;
             o.recServer = v;
             return true;
         }},
        {"audio", "web|none", "the sound: web (Web Audio) or none (default: web)",
         [](PageOptions& o, const std::string& v) {
             // Stored before it is checked, which does no harm: a refused value fails the whole
             // parse and the local options are dropped.
             o.audio = v;
             return v == "web" || v == "none";
         }},
        {"mute", nullptr, "start with music and effects muted (the M key toggles)",
         [](PageOptions& o, const std::string&) { return o.mute = true; }},
        {"open", "NAME",
         "once the home menu is up, open the screen of class NAME (NAME:N for a number)",
         [](PageOptions& o, const std::string& v) {
             o.open = v;
             // The choice is made only to check the name now; the options keep the text itself.
             host::ScreenChoice choice;
             std::string why;
             return host::chooseScreen(v, &choice, &why);
         }},
    };
    return t;
}

}  // namespace

bool parsePageOptions(int argc, const char* const* argv, PageOptions* out, std::string* error) {
    PageOptions o;
    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i], value;
        if (a.rfind("--", 0) != 0) {
            *error = "'" + a + "' is not a setting";
            return false;
        }
        a = a.substr(2);
        // Splits at the first '=', so a value may contain more of them: "--size=640x480" becomes
        // "size" and "640x480", and an address keeps its query.
        size_t eq = a.find('=');
        bool hasValue = eq != std::string::npos;
        if (hasValue) value = a.substr(eq + 1), a = a.substr(0, eq);
        const Setting* s = nullptr;
        for (const Setting& t : table())
            if (a == t.name) s = &t;
        if (!s) {
            *error = "unknown setting '" + a + "'";
            return false;
        }
        // Only a missing '=' is caught here; "--seed=" goes on with an empty value for the
        // setting's own check.
        if (s->arg && !hasValue) {
            *error = std::string(s->name) + " needs " + s->arg;
            return false;
        }
        // A flag may carry an empty value: "--tablet=" is taken like "--tablet", while
        // "--tablet=1" is refused.
        if (!s->arg && hasValue && !value.empty()) {
            *error = std::string(s->name) + " takes no value";
            return false;
        }
        if (!s->set(o, value)) {
            // A screen's name says what is wrong with it.
            host::ScreenChoice choice;
            // Choosing the screen again lets its own message land in `error`. Other settings get
            // the general message, where s->arg is set because flags don't fail.
            if (s->name == std::string("open") && !host::chooseScreen(value, &choice, error))
                return false;
            *error = "bad value '" + value + "' for " + s->name + " " + s->arg;
            return false;
        }
    }
    *out = o;
    return true;
}

std::string pageOptionsHelp() {
    std::string s;
    for (const Setting& t : table()) {
        std::string left = std::string(t.name) + (t.arg ? std::string("=") + t.arg : "");
        // Pads short names to 18 columns so the help texts line up. "close-answer=yes|no" has 19
        // characters and stays whole, its text starting one column later.
        if (left.size() < 18) left.resize(18, ' ');
        s += left + " " + t.help + "\n";
    }
    return s;
}

}  // namespace eng::web
