/*
 * Collects events in memory and, when an output is set, also writes each one as a line of JSON.
 * record() is the single way in: it stamps the event with the clock's time, writes it and then
 * stores it. Captured log lines take the same path through a listener. One mutex guards the
 * events, the clock and the output.
 */
#include "engine/trace/Trace.h"

#include <json/writer.h>

#include "engine/base/Log.h"

namespace eng {

namespace {
std::string compact(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    b["emitUTF8"] = true;
    return Json::writeString(b, v);
}
}  // namespace

std::string TraceEvent::toJsonLine() const {
    Json::Value v(Json::objectValue);
    v["t"] = t;
    v["ev"] = ev;
    // Fields are copied last, so one named "t" or "ev" would replace the event's own value in the
    // line.
    for (const auto& key : fields.getMemberNames()) v[key] = fields[key];
    return compact(v);
}

std::string TraceEvent::str(const char* key) const {
    const Json::Value& v = fields[key];
    if (v.isString()) return v.asString();
    // An absent key reads as null, so it gives "" just like a stored null. Other values come as
    // JSON: 3 gives "3", true gives "true".
    if (v.isNull()) return "";
    std::string s = compact(v);
    return s;
}

Trace& Trace::shared() {
    static Trace* t = new Trace;
    return *t;
}

void Trace::record(const std::string& ev, Json::Value fields) {
    if (!fields.isObject()) fields = Json::Value(Json::objectValue);
    std::function<double()> clock;
    {
        std::lock_guard lock(mutex_);
        // The clock is copied and then called without the lock, so a clock that uses the trace
        // itself cannot deadlock.
        clock = clock_;
    }
    TraceEvent e{clock ? clock() : 0.0, ev, std::move(fields)};
    // Writing and storing share one lock, which keeps the file in the same order as events_.
    std::lock_guard lock(mutex_);
    if (out_) {
        std::string line = e.toJsonLine();
        std::fprintf(out_, "%s\n", line.c_str());
        std::fflush(out_);
    }
    events_.push_back(std::move(e));
}

void Trace::setClock(std::function<double()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

void Trace::setOutput(std::FILE* file) {
    std::lock_guard lock(mutex_);
    out_ = file;
}

void Trace::captureLog(bool on) {
    // 0 means that no listener is set, so switching on twice still records each log line once.
    if (on && !logListener_) {
        logListener_ = logging::addListener([this](const std::string& line) {
            Json::Value f(Json::objectValue);
            f["text"] = line;
            record("log", f);
        });
    } else if (!on && logListener_) {
        logging::removeListener(logListener_);
        logListener_ = 0;
    }
}

std::vector<TraceEvent> Trace::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<TraceEvent> Trace::events(const std::string& ev) const {
    std::lock_guard lock(mutex_);
    std::vector<TraceEvent> out;
    for (auto& e : events_)
        if (e.ev == ev) out.push_back(e);
    return out;
}

size_t Trace::count(const std::string& ev) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& e : events_) n += e.ev == ev;
    return n;
}

void Trace::clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

}  // namespace eng
