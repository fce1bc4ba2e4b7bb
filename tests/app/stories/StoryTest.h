#pragma once
// Story pages under test: simulated time measured on the director's clock, the
// trace as a readable timeline, and the page's pictures by its own names.
#include <string>
#include <vector>

#include "AppHarness.h"
#include "engine/scene/Sprite.h"
#include "stories/StoryPage.h"

// One expected moment of a timeline: "effect FILE", "music FILE", "scene LAYER",
// "effects-stop" or "music-stop", at `at` seconds.
struct Moment {
    double at;
    std::string what;
};

class StoryTest : public AppTest {
  protected:
    // Steps whole frames until the clock has reached `seconds` (what is due then has run).
    void reach(double seconds);
    // The trace's sound and scene events, as moments; sounds only when their
    // file starts with `sounds` (what another screen plays is not the page's).
    std::vector<Moment> timeline(const std::string& sounds = "") const;
    // Every expected moment, in order, each within the frame after its time.
    void expectTimeline(const std::vector<Moment>& expected, const std::string& sounds = "") const;
    // The layers the scene events named, in order.
    std::vector<std::string> scenes() const;

    StoryPage* page() const { return layerAs<StoryPage>(); }
    eng::Sprite* art(int id) const;
    // Taps the centre of a picture of the page.
    void tapArt(int id);
    int count(const std::string& effect) const;
};
