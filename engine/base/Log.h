#pragma once
// The engine's log: formatted lines, written to stderr and handed to listeners
// (the trace, tests; on the phone, the platform log: base/android/PlatformLog.h).
#include <functional>
#include <string>

namespace eng {

#if defined(__GNUC__)
#define ENG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ENG_PRINTF(f, a)
#endif

// printf-style; one call is one line (a trailing newline is dropped).
void log(const char* format, ...) ENG_PRINTF(1, 2);
void logLine(const std::string& line);

namespace logging {
using Listener = std::function<void(const std::string& line)>;
int addListener(Listener listener);  // returns an id for removeListener
void removeListener(int id);
void setEcho(bool toStderr);  // default: on
}  // namespace logging

}  // namespace eng
