/*
 * Formats a line, echoes it to stderr and passes it to the listeners. The printf-style calls all
 * end in logLine, and plain listeners are wrapped as level listeners, so there is one path and one
 * set of ids. One mutex guards the shared state, whichever thread logs.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "engine/base/Format.h"

namespace eng {

namespace {
struct LogState {
    std::mutex mutex;
    std::map<int, logging::LevelListener> listeners;
    int nextId = 1;
    bool echo = true;
};
// Never deleted, so code that logs while statics are being destroyed still finds a live mutex and
// map.
LogState& state() {
    static LogState* s = new LogState;
    return *s;
}
}  // namespace

void logLine(const std::string& text, LogLevel level) {
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // Listeners are called from a copy after the lock is released, so one may log, add or remove
    // listeners without deadlocking on the mutex; one removed meanwhile can still get this line.
    std::vector<logging::LevelListener> copy;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
        for (auto& [id, l] : s.listeners) copy.push_back(l);
    }
    for (auto& l : copy) l(level, line);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatList(format, args);
    va_end(args);
    logLine(line, LogLevel::Info);
}

void logWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatList(format, args);
    va_end(args);
    logLine(line, LogLevel::Warning);
}

void logError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = formatList(format, args);
    va_end(args);
    logLine(line, LogLevel::Error);
}

int logging::addListener(Listener listener) {
    return addLevelListener(
        [l = std::move(listener)](LogLevel, const std::string& line) { l(line); });
}

int logging::addLevelListener(LevelListener listener) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.listeners[id] = std::move(listener);
    return id;
}

void logging::removeListener(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.listeners.erase(id);
}

void logging::setEcho(bool toStderr) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = toStderr;
}

}  // namespace eng
