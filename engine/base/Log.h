#pragma once
// The engine's log: formatted lines, written to stderr and handed to listeners
// (the trace, tests; on the phone, the platform log: base/android/PlatformLog.h).
// Most lines are diagnostics; a line that says something is wrong for the
// player (a file that cannot be written, an asset missing, no sound device) is
// a warning or an error, so that a host can show those alone.
#include <functional>
#include <string>

namespace eng {

#if defined(__GNUC__)
#define ENG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ENG_PRINTF(f, a)
#endif

enum class LogLevel { Info, Warning, Error };

// printf-style; one call is one line (a trailing newline is dropped).
void log(const char* format, ...) ENG_PRINTF(1, 2);
void logWarning(const char* format, ...) ENG_PRINTF(1, 2);
void logError(const char* format, ...) ENG_PRINTF(1, 2);
void logLine(const std::string& line, LogLevel level = LogLevel::Info);

namespace logging {
using Listener = std::function<void(const std::string& line)>;
using LevelListener = std::function<void(LogLevel level, const std::string& line)>;
int addListener(Listener listener);  // returns an id for removeListener
int addLevelListener(LevelListener listener);
void removeListener(int id);
void setEcho(bool toStderr);  // default: on
}  // namespace logging

}  // namespace eng
