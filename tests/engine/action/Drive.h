#pragma once
// Driving actions by hand, one 1/60-s frame at a time, as the director would.
#include <string>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/base/Log.h"
#include "engine/scene/Node.h"

namespace drive {

constexpr float kFrame = 1 / 60.f;

// Steps until the action is done; the frame it ended on, or -1 if it had not
// ended after `limit` frames.
inline int framesUntilDone(eng::Action& a, int limit = 100000) {
    for (int f = 1; f <= limit; ++f) {
        a.step(kFrame);
        if (a.isDone()) return f;
    }
    return -1;
}

inline void frames(eng::Action& a, int n) {
    for (int i = 0; i < n; ++i) a.step(kFrame);
}

// Collects log lines (quietly) while alive.
class LogCapture {
  public:
    LogCapture() {
        eng::logging::setEcho(false);
        id_ = eng::logging::addListener([this](const std::string& l) { lines.push_back(l); });
    }
    ~LogCapture() {
        eng::logging::removeListener(id_);
        eng::logging::setEcho(true);
    }
    bool has(const std::string& part) const {
        for (auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> lines;

  private:
    int id_;
};

}  // namespace drive
