#pragma once
// Plays a script of commands, one a line (blank lines and lines starting with
// '#' are skipped). Coordinates are design coordinates. Interactive runs answer
// every command with one line ("ok", or what the command answers) and flush, so
// another program can play along. New commands are added with addCommand().
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace eng::host {

// What a script drives.
class ScriptHost {
  public:
    virtual ~ScriptHost() = default;
    virtual void step(float dt) = 0;
    virtual void touchDown(Vec2 p) = 0;
    virtual void touchMove(Vec2 p) = 0;
    virtual void touchUp(Vec2 p) = 0;
    virtual void back() = 0;
    // The frame as NAME.png; false with `error` when it cannot.
    virtual bool shot(const std::string& name, std::string* error) = 0;
    // The running scene's tree as JSON text (one line or indented).
    virtual std::string dump(bool oneLine) = 0;
    // Writes NAME.json next to the shots.
    virtual bool writeDump(const std::string& name, const std::string& json,
                           std::string* error) = 0;
    // The app ended itself (the director was told to end).
    virtual bool finished() const = 0;
    // Replaces the scene with the screen of that class name; false with `error`.
    virtual bool openScreen(const std::string& name, std::string* error) {
        *error = "no screen '" + name + "' here";
        return false;
    }
    // The app leaves the screen (true) or comes back (false), as a phone's would.
    virtual void setBackground(bool) {}
    // Mutes or unmutes music and effects (the M key).
    virtual void toggleMute() {}
};

class ScriptRunner {
  public:
    static constexpr float kFrame = 1.0f / 60;
    static constexpr double kMaxWait = 3600;  // seconds one command may advance

    using Args = std::vector<std::string>;
    // A command's outcome: an error (named with its line by the runner), an
    // answer other than "ok", or the end of the script.
    struct Result {
        std::string error;
        std::string answer = "ok";
        bool quit = false;
    };
    struct Command {
        int minArgs = 0, maxArgs = 0;
        std::string usage;  // e.g. "X Y"
        std::function<void(ScriptRunner&, const Args&, Result&)> run;
    };

    explicit ScriptRunner(ScriptHost& host);
    void addCommand(const std::string& name, Command command);
    bool hasCommand(const std::string& name) const { return commands_.count(name) != 0; }

    // Plays `in` to its end, `quit` or the app's end. 0 when every line ran;
    // otherwise 1, with error() holding "line N: ..." (also answered when
    // interactive, as "error: line N: ...").
    int run(std::istream& in, std::ostream& out, bool interactive);
    // One line; false with error() set.
    bool runLine(const std::string& line, int lineNumber, std::ostream& out, bool interactive,
                 bool* quit);
    const std::string& error() const { return error_; }

    ScriptHost& host() { return host_; }
    // Argument helpers for commands: false with result.error set.
    static bool number(const std::string& text, double* out, Result& r);
    static bool point(const Args& a, size_t first, Vec2* out, Result& r);
    // Advances `seconds` in whole frames (stops early when the app ends).
    void advance(double seconds);
    bool touchDown() const { return touching_; }
    void setTouchDown(bool down) { touching_ = down; }

  private:
    void addBuiltins();
    ScriptHost& host_;
    std::map<std::string, Command> commands_;
    std::string error_;
    bool touching_ = false;
};

// A file name for shots and dumps: only the last path part, characters other
// than letters, digits, '.', '-' and '_' replaced, no leading dot.
std::string safeFileName(const std::string& name);

}  // namespace eng::host
