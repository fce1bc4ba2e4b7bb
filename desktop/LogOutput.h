#pragma once
// Where the desktop program's log goes. Every line goes to "storybook.log" in
// the data folder, kept short (the run before is "storybook.log.1"; a run
// stops adding at kMaxBytes); the terminal gets only the warnings and errors,
// unless verbose, when it gets every line as it comes. A line said again and
// again is written once, and how often it came is said at the end. The trace
// is not touched: it keeps every line.
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "engine/base/Log.h"

namespace eng::desktop {

class LogOutput {
  public:
    static constexpr long kMaxBytes = 1L << 20;
    static constexpr const char* kFileName = "storybook.log";

    // Takes the log over from stderr; false (the terminal still served) when
    // the file cannot be made in `dataDir`.
    bool open(const std::string& dataDir, bool verbose);
    // Says how often the repeated lines came, and gives stderr the log back.
    void close();
    ~LogOutput() { close(); }

  private:
    void line(LogLevel level, const std::string& text);
    void put(std::FILE* to, const std::string& text, long* bytes);

    std::mutex mutex_;
    int listener_ = 0;
    bool verbose_ = false;
    std::FILE* file_ = nullptr;
    long fileBytes_ = 0;
    bool fileFull_ = false;
    struct Seen {
        size_t order = 0;  // lines in the order they first came
        int count = 0;
        bool shown = false;  // on the terminal
    };
    std::unordered_map<std::string, Seen> seen_;  // at most kMaxDistinct lines
    static constexpr size_t kMaxDistinct = 20000;
};

}  // namespace eng::desktop
