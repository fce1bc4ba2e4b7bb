#pragma once
// A record of what the app does: one event per line, each with the simulated
// time "t" and a kind "ev". Tests read the events; the desktop program writes
// them as JSON lines.
#include <json/value.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace eng {

struct TraceEvent {
    double t = 0;
    std::string ev;
    Json::Value fields;  // an object; "t" and "ev" are added when written
    std::string toJsonLine() const;
    // Convenience for tests: a field as text ("" when absent).
    std::string str(const char* key) const;
};

class Trace {
  public:
    static Trace& shared();

    // `fields` must be an object (or null). Safe from any thread.
    void record(const std::string& ev, Json::Value fields = Json::Value(Json::objectValue));

    // Where "t" comes from (the director's simulated clock).
    void setClock(std::function<double()> clock);
    // Also writes each event as a JSON line to `file` (not owned; nullptr stops).
    void setOutput(std::FILE* file);
    // Log lines become {"ev":"log","text":...} events.
    void captureLog(bool on);

    std::vector<TraceEvent> events() const;
    std::vector<TraceEvent> events(const std::string& ev) const;
    size_t count(const std::string& ev) const;
    void clear();

  private:
    Trace() = default;
    mutable std::mutex mutex_;
    std::vector<TraceEvent> events_;
    std::function<double()> clock_;
    std::FILE* out_ = nullptr;
    int logListener_ = 0;
};

}  // namespace eng
