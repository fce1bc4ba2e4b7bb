// Entering a screen: the time of its first drawn frame (building it, decoding
// and uploading its pictures, drawing), for each game, a page of each story and
// the canvas. Each iteration enters the screen twice, interleaved: once with its
// pictures decoded one after another on the drawing thread (`serial_ms`), once
// decoded in parallel on worker threads while the drawing thread makes their
// room on the GPU and sends each one up as it comes in (`parallel_ms`, what
// the engine does).
//
// BM_Revisits enters one screen again and again, leaving it for an empty scene
// each time, and prints the textures on the GPU and the process's resident
// memory after the first visit and after the last.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "Classes/drawing/OVCanvasScene.h"
#include "Classes/games/OVBeeKissScene.h"
#include "Classes/games/OVBigFishEatScene.h"
#include "Classes/games/OVBubbleScene.h"
#include "Classes/games/OVCardScene.h"
#include "Classes/games/OVFishCardScene.h"
#include "Classes/games/OVGame4CloudScene.h"
#include "Classes/games/OVLadyBugScene.h"
#include "Classes/games/OVMonsterScene.h"
#include "Classes/stories/hjhw/One_hungryTiger.h"
#include "Classes/stories/jdzw/Jdzw_one.h"
#include "Classes/stories/ybxz/ybxz_one.h"
#include "Classes/stories/zsms/ZSMS_one.h"
#include "host/JavaSide.h"
#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/render/egl/HeadlessContext.h"
#include "engine/scene/ScenePictures.h"
#include "engine/storage/Settings.h"

using namespace eng;

namespace {

namespace fs = std::filesystem;

struct ScreenEntry {
    const char* name;
    Ref<Scene> (*scene)();
};
const ScreenEntry kScreens[] = {
    {"bubble", &OVBubbleScene::scene},         {"card", &OVCardScene::scene},
    {"fishcard", &OVFishCardScene::scene},     {"cloud", &OVGame4CloudScene::scene},
    {"ladybug", &OVLadyBugScene::scene},       {"beekiss", &OVBeeKissScene::scene},
    {"monster", &OVMonsterScene::scene},       {"bigfish", &OVBigFishEatScene::scene},
    {"story hjhw 1", &One_hungryTiger::scene}, {"story jdzw 1", &Jdzw_one::scene},
    {"story ybxz 1", &ybxz_one::scene},        {"story zsms 1", &ZSMS_one::scene},
    {"canvas", &OVCanvasScene::scene},
};

// The app's surroundings as the desktop program gives them, quiet.
class App {
  public:
    App() {
        logging::setEcho(false);
        Director& d = Director::shared();
        d.reset();
        d.setDesignResolution({1024, 768}, ResolutionPolicy::ExactFit);
        dir_ = (fs::temp_directory_path() /
                ("storybook-bench-" + std::to_string(std::random_device{}())))
                   .string();
        fs::create_directories(dir_);
        Files::shared().setSearchPaths({STORYBOOK_ASSET_DIR});
        Files::shared().setWritableDir(dir_);
        Audio::shared().start("recording");
        Settings::shared().setPath(dir_ + "/settings.json");
        Settings::shared().reset();
        Random::shared().seed(1);
        java_.install();
        context_ = HeadlessContext::create({1024, 768});
        if (context_) screen_ = std::make_unique<Screen>(context_);
        d.runWithScene(Scene::create());
    }
    ~App() {
        Director::shared().reset();
        SpriteFrameCache::shared().clear();
        TextureCache::shared().clear();
        screen_.reset();
        context_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return screen_ != nullptr; }
    Screen& screen() { return *screen_; }

    // Enters the screen; returns the seconds until its first frame is drawn.
    double enter(Ref<Scene> (*scene)()) {
        auto t0 = std::chrono::steady_clock::now();
        Director::shared().replaceScene(scene());
        Director::shared().step(1.0f / 60);
        screen_->drawFrame();
        screen_->context().makeCurrent();
        auto t1 = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(t1 - t0).count();
    }
    // Leaves for an empty scene and draws its first frame.
    void leave() {
        Director::shared().replaceScene(Scene::create());
        Director::shared().step(1.0f / 60);
        screen_->drawFrame();
    }

  private:
    std::string dir_;
    host::JavaSide java_;
    Ref<HeadlessContext> context_;
    std::unique_ptr<Screen> screen_;
};

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_Entry(benchmark::State& state) {
    const ScreenEntry& entry = kScreens[state.range(0)];
    state.SetLabel(entry.name);
    App app;
    if (!app.ok()) {
        state.SkipWithError("no headless EGL context");
        return;
    }
    double serial = 0, parallel = 0;
    for (auto _ : state) {
        setPictureDecodeThreads(1);
        serial += app.enter(entry.scene);
        app.leave();
        setPictureDecodeThreads(0);
        double s = app.enter(entry.scene);
        parallel += s;
        app.leave();
        state.SetIterationTime(s);
    }
    double it = double(state.iterations());
    state.counters["serial_ms"] = serial / it * 1e3;
    state.counters["parallel_ms"] = parallel / it * 1e3;
    state.counters["ratio"] = serial > 0 ? parallel / serial : 0;
}
BENCHMARK(BM_Entry)
    ->DenseRange(0, int(std::size(kScreens)) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Revisits(benchmark::State& state) {
    const ScreenEntry& entry = kScreens[state.range(0)];
    const int visits = int(state.range(1));
    state.SetLabel(entry.name);
    App app;
    if (!app.ok()) {
        state.SkipWithError("no headless EGL context");
        return;
    }
    for (auto _ : state) {
        app.enter(entry.scene);
        size_t firstTextures = app.screen().renderer().residentTextures();
        double firstRss = residentMegabytes();
        app.leave();
        size_t lastTextures = firstTextures;
        double lastRss = firstRss;
        for (int v = 1; v < visits; ++v) {
            app.enter(entry.scene);
            lastTextures = app.screen().renderer().residentTextures();
            lastRss = residentMegabytes();
            app.leave();
        }
        state.counters["textures_first"] = double(firstTextures);
        state.counters["textures_last"] = double(lastTextures);
        state.counters["rss_first_mb"] = firstRss;
        state.counters["rss_last_mb"] = lastRss;
        state.counters["rss_growth"] = firstRss > 0 ? lastRss / firstRss : 0;
    }
}
// A game and a story page; `visits` is the second argument.
BENCHMARK(BM_Revisits)->Args({0, 20})->Args({8, 100})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
