#pragma once
// Writes a session as a script of the program's own commands, so that playing
// it headless with the same options repeats it frame for frame: every frame's
// step (runs of 1/60-s frames as `wait`, other lengths as `step S N`), every
// touch, back key, opened screen and trip to the background at its frame, and
// the options that shape the run as a comment header.
#include <cstdio>
#include <string>

#include "desktop/Options.h"
#include "engine/base/Geometry.h"

namespace eng::desktop {

class Recorder {
  public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Creates FILE (and its folder) and writes the header; false with `error`.
    bool open(const std::string& path, const Options& options, std::string* error);
    bool recording() const { return out_ != nullptr; }

    // One frame of `dt` seconds, before it runs.
    void step(float dt);
    // "down", "move" or "up" at a design point.
    void touch(const char* kind, Vec2 p);
    // Any other command line ("back", "open OVBeeKissScene", "net", ...).
    void command(const std::string& line);
    // Writes what is pending and closes the file.
    void close();

    // The comment header for these options (lines starting with '#').
    static std::string header(const Options& options);
    // A float as the shortest text that reads back to the same float.
    static std::string exact(float v);

  private:
    void flushSteps();
    void line(const std::string& text);

    std::FILE* out_ = nullptr;
    float stepLength_ = 0;
    long long steps_ = 0;  // pending frames of stepLength_
};

}  // namespace eng::desktop
