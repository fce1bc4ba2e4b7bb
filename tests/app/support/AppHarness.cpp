/*
 * Puts the engine's shared singletons into a known state before a test, drives them by hand and
 * reads back what they did. Time moves in whole steps of the director: wait, tap and drag all
 * advance it through frames(), and touches go in between the steps. The queries look at the
 * director's running scene and at the trace, so they show the state as of the last step. A fixture
 * that overrides SetUp has to call this one before it runs a scene.
 */
#include "AppHarness.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/java/Java.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/TransitionScene.h"
#include "engine/storage/Settings.h"

namespace fs = std::filesystem;

void AppTest::SetUp() {
    eng::logging::setEcho(std::getenv("STORYBOOK_LOG") != nullptr);
    eng::Director& d = eng::Director::shared();
    d.reset();
    d.setFrameInterval(1.0 / 60);
    d.setFrameSize({1024, 768});
    d.setDesignResolution({1024, 768}, eng::ResolutionPolicy::ExactFit);
    std::random_device rd;
    // The name comes from the system's random source, not the engine's seeded one, so test
    // processes running side by side get separate folders.
    dir_ = (fs::temp_directory_path() / ("storybook-test-" + std::to_string(rd()))).string();
    fs::create_directories(dir_);
    auto& files = eng::Files::shared();
    files.setSearchPaths({STORYBOOK_ASSET_DIR});
    files.setWritableDir(dir_);
    // The file service outlives a single test, so misses left by an earlier one would otherwise
    // count in this TearDown.
    files.resetMisses();
    eng::Audio::shared().start("recording");
    eng::Settings::shared().setPath(dir_ + "/settings.json");
    eng::Settings::shared().reset();
    eng::Random::shared().seed(1);
    auto& trace = eng::Trace::shared();
    trace.clear();
    // Events carry simulated seconds, so their times compare directly with the director's time.
    trace.setClock([] { return eng::Director::shared().time(); });
    trace.captureLog(true);
    java.install();
    // HTTP answers are handed over during a frame, so a test has to step frames to receive them.
    hook_ = d.addFrameHook([](float) { eng::HttpClient::shared().deliver(); });
}

void AppTest::TearDown() {
    eng::Director::shared().reset();
    eng::SpriteFrameCache::shared().clear();
    eng::TextureCache::shared().clear();
    eng::Audio::shared().stopAllEffects();
    eng::Audio::shared().stopMusic();
    auto& files = eng::Files::shared();
    if (!allowMisses) {
        std::string list;
        for (auto& m : files.misses()) list += " \"" + m + "\"";
        // EXPECT rather than ASSERT, since a return here would skip the clean-up below.
        EXPECT_EQ(files.missCount(), 0) << "missing assets:" << list;
    }
    eng::Trace::shared().captureLog(false);
    eng::Trace::shared().setClock(nullptr);
    eng::Java::shared().setBackend(nullptr);
    eng::Settings::shared().waitForWrites();  // the store's thread may still be writing there
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void AppTest::run(eng::Ref<eng::Scene> s) {
    eng::Director::shared().runWithScene(std::move(s));
}

void AppTest::frames(int n) {
    for (int i = 0; i < n; ++i) eng::Director::shared().step(kFrame);
}

void AppTest::wait(double seconds) {
    // 0.8 s makes 48 frames; less than half a frame makes none.
    frames(static_cast<int>(std::lround(seconds * 60)));
}

void AppTest::down(float x, float y) {
    eng::Director::shared().touchBegan(1, {x, y});
}
void AppTest::move(float x, float y) {
    eng::Director::shared().touchMoved(1, {x, y});
}
void AppTest::up(float x, float y) {
    eng::Director::shared().touchEnded(1, {x, y});
}

void AppTest::tap(float x, float y) {
    down(x, y);
    frames(1);
    up(x, y);
}

void AppTest::drag(float x1, float y1, float x2, float y2, double seconds) {
    // At least one frame, so the last move lands exactly on the end point: 0.1 s gives 6 moves, at
    // t = 1/6 to 1.
    int n = std::max(1, static_cast<int>(std::lround(seconds * 60)));
    down(x1, y1);
    for (int i = 1; i <= n; ++i) {
        frames(1);
        float t = float(i) / float(n);
        move(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
    }
    up(x2, y2);
}

void AppTest::back() {
    eng::Director::shared().backKey();
}

eng::Scene* AppTest::scene() const {
    return eng::Director::shared().runningScene();
}

eng::Layer* AppTest::layer() const {
    eng::Scene* s = scene();
    if (!s) return nullptr;
    if (auto* t = dynamic_cast<eng::TransitionScene*>(s)) s = t->incoming();
    for (auto& c : s->children())
        if (auto* l = dynamic_cast<eng::Layer*>(c.get())) return l;
    return nullptr;
}

std::string AppTest::layerName() const {
    eng::Layer* l = layer();
    return l ? l->typeName() : "";
}

eng::Node* AppTest::node(std::initializer_list<int> tags) const {
    eng::Node* n = layer();
    // Without a layer any tag path gives null; an empty path gives the layer itself.
    for (int t : tags) {
        if (!n) return nullptr;
        n = n->childByTag(t);
    }
    return n;
}

std::vector<eng::TraceEvent> AppTest::events(const std::string& ev) const {
    return eng::Trace::shared().events(ev);
}

std::vector<std::string> AppTest::effects() const {
    std::vector<std::string> out;
    for (auto& e : events("effect")) out.push_back(e.str("file"));
    return out;
}

std::vector<std::string> AppTest::analytics() const {
    std::vector<std::string> out;
    for (auto& e : events("analytics")) out.push_back(e.str("id") + ":" + e.str("kind"));
    return out;
}

void AppTest::clearTrace() {
    eng::Trace::shared().clear();
}
