/*
 * Steps the director's clock to chosen times and turns the shared trace into timed moments that
 * can be checked against a script. A test runs a scene, calls reach() to let time pass, then
 * compares the timeline or looks up the page's pictures by id. The clock only goes forward, so
 * checks belong in rising order of time.
 */
#include "StoryTest.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Director.h"

// The 1e-6 keeps a clock that rounding left just short of the target from costing one more frame.
// A target already passed steps nothing.
void StoryTest::reach(double seconds) {
    while (eng::Director::shared().time() < seconds - 1e-6) frames(1);
}

std::vector<Moment> StoryTest::timeline(const std::string& sounds) const {
    std::vector<Moment> out;
    for (const eng::TraceEvent& e : eng::Trace::shared().events()) {
        if (e.ev == "effect" || e.ev == "music") {
            // The prefix filters sounds alone: scene and stop events are kept whatever it is, and
            // an empty prefix matches every file.
            if (e.str("file").rfind(sounds, 0) == 0)
                out.push_back({e.t, e.ev + " " + e.str("file")});
        } else if (e.ev == "scene") {
            out.push_back({e.t, "scene " + e.str("layer")});
        } else if (e.ev == "effects-stop" || e.ev == "music-stop") {
            out.push_back({e.t, e.ev});
        }
    }
    return out;
}

void StoryTest::expectTimeline(const std::vector<Moment>& expected,
                               const std::string& sounds) const {
    std::vector<Moment> got = timeline(sounds);
    size_t n = std::max(got.size(), expected.size());
    // Moments are paired by position, so one missing entry shifts all that follow. Running to the
    // longer length reports the leftovers of either list.
    for (size_t i = 0; i < n; ++i) {
        if (i >= got.size()) {
            ADD_FAILURE() << "missing at " << expected[i].at << ": " << expected[i].what;
            continue;
        }
        if (i >= expected.size()) {
            ADD_FAILURE() << "unexpected at " << got[i].at << ": " << got[i].what;
            continue;
        }
        EXPECT_EQ(got[i].what, expected[i].what) << "moment " << i;
        EXPECT_GE(got[i].at, expected[i].at - 1e-6) << got[i].what;
        // An expected time of 0.5 accepts 0.5 up to about 0.5167, one frame later.
        EXPECT_LE(got[i].at, expected[i].at + kFrame + 1e-6) << got[i].what;
    }
}

std::vector<std::string> StoryTest::scenes() const {
    std::vector<std::string> out;
    for (const eng::TraceEvent& e : events("scene")) out.push_back(e.str("layer"));
    return out;
}

eng::Sprite* StoryTest::art(int id) const {
    StoryPage* p = page();
    return p ? p->art(id) : nullptr;
}

void StoryTest::tapArt(int id) {
    eng::Sprite* s = art(id);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(s, nullptr);
    eng::Rect box = s->worldBoundingBox();
    tap(box.midX(), box.midY());
}

int StoryTest::count(const std::string& effect) const {
    auto fx = effects();
    return static_cast<int>(std::count(fx.begin(), fx.end(), effect));
}
