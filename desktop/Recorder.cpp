/*
 * Turns a live session into script lines. Frames of equal length are only counted, and the count
 * becomes text when the length changes, a command arrives or the recorder closes, so each command
 * is written after exactly the frames that came before it. While no file is open, frames and
 * commands are dropped.
 */
#include "desktop/Recorder.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "host/ScriptRunner.h"

namespace eng::desktop {

namespace {
// wait takes at most host::ScriptRunner::kMaxWait seconds a line.
constexpr long long kFramesPerWait = 60LL * 3600;
// n frames as the fewest digits of seconds that wait reads back as n frames.
std::string seconds(long long n) {
    // For n = 100 six digits give 1.66667, and 1.66667 s divided by 1/60 s is 100.0002, which
    // rounds back to 100. Seventeen digits identify a double exactly, so the loop needs no more.
    for (int digits = 6;; ++digits) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, double(n) / 60, std::chars_format::general,
                               digits);
        std::string text(buf, r.ptr);
        if (std::llround(std::strtod(text.c_str(), nullptr) / host::ScriptRunner::kFrame) == n ||
            digits >= 17)
            return text;
    }
}
}  // namespace

Recorder::~Recorder() {
    close();
}

std::string Recorder::exact(float v) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Recorder::header(const Options& o) {
    std::string args = "--seed " + (o.seed ? std::to_string(*o.seed) : std::string("?")) +
                       " --size " + std::to_string(o.width) + "x" + std::to_string(o.height);
    if (o.tablet) args += " --tablet";
    if (o.stretch) args += " --stretch";
    if (o.offline) args += " --offline";
    for (const std::string& p : o.installed) args += " --installed " + p;
    if (o.movieSeconds > 0) args += " --movie " + exact(float(o.movieSeconds));
    if (o.closeAnswer) args += " --close-answer yes";
    return "# storybook recording; replay with a fresh --data folder:\n"
           "#   storybook --headless --script FILE " +
           args + "\n# options: " + args + "\n";
}

bool Recorder::open(const std::string& path, const Options& options, std::string* error) {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A failure here is not reported by itself: fopen then fails on the missing folder and sets
    // the error.
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    out_ = std::fopen(path.c_str(), "w");
    if (!out_) {
        *error = "cannot write the recording '" + path + "'";
        return false;
    }
    std::fputs(header(options).c_str(), out_);
    std::fflush(out_);
    return true;
}

void Recorder::step(float dt) {
    if (!out_) return;
    // Frames of 0.02, 0.02 and 0.03 s make the third call write "step 0.02 2" and start a new
    // count at 1.
    if (steps_ && dt != stepLength_) flushSteps();
    stepLength_ = dt;
    ++steps_;
}

void Recorder::touch(const char* kind, Vec2 p) {
    command(std::string(kind) + " " + exact(p.x) + " " + exact(p.y));
}

void Recorder::command(const std::string& text) {
    if (!out_) return;
    // The frames counted so far ran before this command, so their line must come first.
    flushSteps();
    line(text);
}

void Recorder::flushSteps() {
    if (!steps_) return;
    // The comparison is exact on purpose: a length merely close to 1/60 s is written with its own
    // digits, so replay gets the same float.
    if (stepLength_ == host::ScriptRunner::kFrame) {
        // Whole 1/60-s frames read best as seconds.
        for (long long left = steps_; left > 0; left -= kFramesPerWait) {
            // 500000 frames become three lines of 216000, 216000 and 68000 frames.
            long long n = std::min(left, kFramesPerWait);
            line("wait " + seconds(n));
        }
    } else {
        line("step " + exact(stepLength_) + (steps_ > 1 ? " " + std::to_string(steps_) : ""));
    }
    steps_ = 0;
}

void Recorder::line(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);  // a window closed by force keeps what was played
}

void Recorder::close() {
    if (!out_) return;
    // The last run of frames has no later command to write it out.
    flushSteps();
    std::fclose(out_);
    // The null makes a second close, such as the destructor's, do nothing.
    out_ = nullptr;
}

}  // namespace eng::desktop
