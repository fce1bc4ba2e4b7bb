/*
 * Runs a script of one command a line against a ScriptHost. runLine splits a line into words,
 * looks the first up in commands_, checks the number of arguments and calls the stored function,
 * which reports back through a Result: an error text, an answer or a wish to quit. The touch flag
 * lasts from line to line, so down must be followed by up before another down, tap or drag is
 * accepted. Among the built-ins, wait, tap, drag and step are the ones that step the host
 * directly.
 */
#include "host/ScriptRunner.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "engine/base/Log.h"

namespace eng::host {

namespace {
std::vector<std::string> split(const std::string& line) {
    // Words are split on whitespace alone; there is no quoting, so an argument can't hold a space.
    std::istringstream s(line);
    std::vector<std::string> words;
    for (std::string w; s >> w;) words.push_back(w);
    return words;
}

bool needsTouch(ScriptRunner& r, ScriptRunner::Result& res, const char* what) {
    if (r.touchDown()) return true;
    res.error = std::string(what) + " without a touch down";
    return false;
}
}  // namespace

std::string safeFileName(const std::string& name) {
    // With no slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "../a b.png" becomes "a_b.png".
    std::string base = name.substr(name.find_last_of("/\\") + 1);
    std::string out;
    for (char c : base) {
        auto u = static_cast<unsigned char>(c);
        out += std::isalnum(u) || c == '.' || c == '-' || c == '_' ? c : '_';
    }
    // "dir/" leaves nothing after the slash and becomes "_"; ".." becomes "_.." and so no longer
    // means the parent directory.
    if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
    return out;
}

ScriptRunner::ScriptRunner(ScriptHost& host) : host_(host) {
    addBuiltins();
}

void ScriptRunner::addCommand(const std::string& name, Command command) {
    // A name registered again replaces the earlier command, so a built-in can be swapped after
    // construction.
    commands_[name] = std::move(command);
}

bool ScriptRunner::number(const std::string& text, double* out, Result& r) {
    // strtod sets errno on overflow but does not clear it, so it is zeroed first. *end catches
    // trailing text as in "12x", an empty text leaves *end at the terminator and needs its own
    // test, and isfinite refuses the inf and nan that strtod accepts.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || errno || !std::isfinite(v)) {
        r.error = "'" + text + "' is not a number";
        return false;
    }
    *out = v;
    return true;
}

bool ScriptRunner::point(const Args& a, size_t first, Vec2* out, Result& r) {
    // Reads a[first] and a[first + 1] without a bounds check; the built-ins rely on runLine having
    // tested minArgs before the call.
    double x = 0, y = 0;
    if (!number(a[first], &x, r) || !number(a[first + 1], &y, r)) return false;
    if (std::fabs(x) > 1e6 || std::fabs(y) > 1e6) {
        r.error = "point (" + a[first] + ", " + a[first + 1] + ") is far off the canvas";
        return false;
    }
    *out = {float(x), float(y)};
    return true;
}

void ScriptRunner::advance(double seconds) {
    // Rounded to the nearest whole frame, so a time below half a frame steps none. The loop asks
    // finished before each step, so a host that ends midway gets no further frames.
    auto frames = std::llround(seconds / kFrame);
    for (long long i = 0; i < frames && !host_.finished(); ++i) host_.step(kFrame);
}

void ScriptRunner::addBuiltins() {
    auto seconds = [](const std::string& text, double* out, Result& r) {
        if (!number(text, out, r)) return false;
        // Both ends are allowed. number has already refused nan, which would slip through both
        // comparisons.
        if (*out < 0 || *out > kMaxWait) {
            r.error = "seconds must be 0.." + std::to_string(int(kMaxWait)) + ", not " + text;
            return false;
        }
        return true;
    };
    addCommand("wait", {1, 1, "S", [seconds](ScriptRunner& s, const Args& a, Result& r) {
                            double t = 0;
                            if (seconds(a[0], &t, r)) s.advance(t);
                        }});
    addCommand("down", {2, 2, "X Y", [](ScriptRunner& s, const Args& a, Result& r) {
                            Vec2 p;
                            if (!point(a, 0, &p, r)) return;
                            if (s.touchDown()) {
                                r.error = "a touch is already down";
                                return;
                            }
                            s.setTouchDown(true);
                            s.host().touchDown(p);
                        }});
    addCommand("move", {2, 2, "X Y", [](ScriptRunner& s, const Args& a, Result& r) {
                            Vec2 p;
                            if (point(a, 0, &p, r) && needsTouch(s, r, "move"))
                                s.host().touchMove(p);
                        }});
    addCommand("up", {2, 2, "X Y", [](ScriptRunner& s, const Args& a, Result& r) {
                          Vec2 p;
                          if (!point(a, 0, &p, r) || !needsTouch(s, r, "up")) return;
                          s.setTouchDown(false);
                          s.host().touchUp(p);
                      }});
    addCommand("tap", {2, 2, "X Y", [](ScriptRunner& s, const Args& a, Result& r) {
                           Vec2 p;
                           if (!point(a, 0, &p, r)) return;
                           if (s.touchDown()) {
                               r.error = "a touch is already down";
                               return;
                           }
                           // The step between press and release lets a frame run with the touch
                           // held. The touch flag stays clear because the touch ends within the
                           // command.
                           s.host().touchDown(p);
                           s.host().step(kFrame);
                           s.host().touchUp(p);
                       }});
    addCommand("drag",
               {5, 5, "X1 Y1 X2 Y2 S", [seconds](ScriptRunner& s, const Args& a, Result& r) {
                    Vec2 from, to;
                    double t = 0;
                    if (!point(a, 0, &from, r) || !point(a, 2, &to, r) || !seconds(a[4], &t, r))
                        return;
                    if (s.touchDown()) {
                        r.error = "a touch is already down";
                        return;
                    }
                    // At least one frame, so a drag of 0 seconds still moves once and n is never a
                    // zero divisor. With n = 4 the moves land at 0.25, 0.5, 0.75 and 1 of the way.
                    long long n = std::max(1LL, std::llround(t / kFrame));
                    s.host().touchDown(from);
                    for (long long i = 1; i <= n; ++i) {
                        s.host().step(kFrame);
                        float f = float(double(i) / double(n));
                        s.host().touchMove(from + (to - from) * f);
                    }
                    s.host().touchUp(to);
                }});
    // One frame of a given length, N times: how a window's real-time steps replay.
    addCommand("step", {1, 2, "S [N]", [](ScriptRunner& s, const Args& a, Result& r) {
                            double t = 0, n = 1;
                            if (!number(a[0], &t, r) || (a.size() > 1 && !number(a[1], &n, r)))
                                return;
                            // N is read as a double, so 1.5 gets this far and the floor test
                            // refuses it. The 1e8 limit keeps the cast to long long in range.
                            if (!(t > 0 && t <= 1) || n < 1 || n > 1e8 || n != std::floor(n)) {
                                r.error = "step takes 0 < S <= 1 seconds and a whole N >= 1";
                                return;
                            }
                            for (long long i = 0; i < (long long)n && !s.host().finished(); ++i)
                                s.host().step(float(t));
                        }});
    addCommand("back", {0, 0, "", [](ScriptRunner& s, const Args&, Result&) { s.host().back(); }});
    addCommand("open", {1, 1, "NAME", [](ScriptRunner& s, const Args& a, Result& r) {
                            s.host().openScreen(a[0], &r.error);
                        }});
    addCommand("background", {0, 0, "", [](ScriptRunner& s, const Args&, Result&) {
                                  s.host().setBackground(true);
                              }});
    addCommand("foreground", {0, 0, "", [](ScriptRunner& s, const Args&, Result&) {
                                  s.host().setBackground(false);
                              }});
    addCommand("shot", {1, 1, "NAME", [](ScriptRunner& s, const Args& a, Result& r) {
                            s.host().shot(safeFileName(a[0]), &r.error);
                        }});
    addCommand("dump", {1, 1, "NAME|-", [](ScriptRunner& s, const Args& a, Result& r) {
                            if (a[0] == "-") {
                                // runLine prints this answer to out even when the run is not
                                // interactive; any other name writes an indented dump through the
                                // host.
                                r.answer = s.host().dump(true);
                                return;
                            }
                            s.host().writeDump(safeFileName(a[0]), s.host().dump(false), &r.error);
                        }});
    addCommand("quit", {0, 0, "", [](ScriptRunner&, const Args&, Result& r) { r.quit = true; }});
}

bool ScriptRunner::runLine(const std::string& raw, int lineNumber, std::ostream& out,
                           bool interactive, bool* quit) {
    *quit = false;
    std::string line = raw;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Args words = split(line);
    // Blank lines and comments count in the line number but give no answer, even in an interactive
    // run.
    if (words.empty() || words[0][0] == '#') return true;
    std::string name = words[0];
    Args args(words.begin() + 1, words.end());
    Result r;
    auto it = commands_.find(name);
    if (it == commands_.end()) {
        r.error = "unknown command '" + name + "'";
    } else if (int(args.size()) < it->second.minArgs || int(args.size()) > it->second.maxArgs) {
        r.error = it->second.usage.empty() ? name + " takes no arguments"
                                           : "usage: " + name + " " + it->second.usage;
    } else {
        it->second.run(*this, args, r);
    }
    if (!r.error.empty()) {
        error_ = "line " + std::to_string(lineNumber) + ": " + r.error;
        log("script: %s", error_.c_str());
        if (interactive) out << "error: " << error_ << "\n" << std::flush;
        return false;
    }
    bool dumpToOut = name == "dump" && args.size() == 1 && args[0] == "-";
    // An interactive run answers each successful command with a line, empty if there is nothing to
    // say, and flushes it so that a program at the other end of a pipe can wait for it.
    if (interactive || dumpToOut) out << r.answer << "\n" << std::flush;
    *quit = r.quit;
    return true;
}

int ScriptRunner::run(std::istream& in, std::ostream& out, bool interactive) {
    error_.clear();
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        bool quit = false;
        // The first failing line ends the run with 1, interactive or not, and the lines after it
        // are not read.
        if (!runLine(line, ++n, out, interactive, &quit)) return 1;
        if (quit || host_.finished()) break;
    }
    return 0;
}

}  // namespace eng::host
