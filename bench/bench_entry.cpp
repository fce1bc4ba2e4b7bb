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
// memory after the first visit and after the last, and the free space the
// heap keeps meanwhile (`heap_free_*`: freed blocks it has not given back).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#include "bench/support/AppBench.h"
#include "engine/scene/ScenePictures.h"

using namespace eng;

namespace {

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

double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapFreeMegabytes() {
#if defined(__GLIBC__)
    return double(mallinfo2().fordblks) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

void BM_Entry(benchmark::State& state) {
    const ScreenEntry& entry = kScreens[state.range(0)];
    state.SetLabel(entry.name);
    bench::App app;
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
    bench::App app;
    if (!app.ok()) {
        state.SkipWithError("no headless EGL context");
        return;
    }
    for (auto _ : state) {
        app.enter(entry.scene);
        size_t firstTextures = app.screen().renderer().residentTextures();
        double firstRss = residentMegabytes(), firstFree = heapFreeMegabytes();
        app.leave();
        size_t lastTextures = firstTextures;
        double lastRss = firstRss, lastFree = firstFree;
        for (int v = 1; v < visits; ++v) {
            app.enter(entry.scene);
            lastTextures = app.screen().renderer().residentTextures();
            lastRss = residentMegabytes();
            lastFree = heapFreeMegabytes();
            app.leave();
        }
        state.counters["textures_first"] = double(firstTextures);
        state.counters["textures_last"] = double(lastTextures);
        state.counters["rss_first_mb"] = firstRss;
        state.counters["rss_last_mb"] = lastRss;
        state.counters["rss_growth"] = firstRss > 0 ? lastRss / firstRss : 0;
        state.counters["heap_free_first_mb"] = firstFree;
        state.counters["heap_free_last_mb"] = lastFree;
    }
}
// A game and a story page; `visits` is the second argument.
BENCHMARK(BM_Revisits)->Args({0, 20})->Args({8, 100})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
