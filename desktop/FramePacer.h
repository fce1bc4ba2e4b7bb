#pragma once
// The window's frame budget: one frame per refresh of the display, or 60 a
// second when the display doesn't say. Without vsync (a virtual display) the
// loop would otherwise spin through frames and keep a whole core busy.
#include <algorithm>

namespace eng::desktop {

class FramePacer {
  public:
    static constexpr int kFallbackHz = 60;

    // `refreshHz` as the display reports it; 0 or less: unknown.
    explicit FramePacer(int refreshHz = 0) { setRefresh(refreshHz); }
    void setRefresh(int refreshHz) { period_ = 1.0 / (refreshHz > 0 ? refreshHz : kFallbackHz); }
    double period() const { return period_; }
    // Seconds to sleep after a frame that began at `frameStart`, now being `now`
    // (seconds on one clock): what is left of the budget, never negative.
    double rest(double frameStart, double now) const {
        return std::max(0.0, period_ - (now - frameStart));
    }

  private:
    double period_ = 1.0 / kFallbackHz;
};

}  // namespace eng::desktop
