// Every screen played for a while (10 s unless STORYBOOK_PLAY_SECONDS says
// otherwise), frame by frame at 60 frames a second, as the window plays it:
// each frame is stepped and drawn, then the thread rests until the next one
// is due. The screen is asked for at the start of the first frame, as a tap
// would ask for it, so its building counts too. One app and one GL context
// play them all, one after another, as the program does: what a driver does
// once for the process (compiling its shader variants) falls to the screens
// that need it first.
//
// Printed per screen: `first_ms`, the drawing thread's wall time of the
// first frame (building, stepping, drawing); `entry_frames`, how many frames
// passed until the screen's own picture was shown, and `entry_ms`, the
// longest of them; `worst_ms`, the longest frame after that (this thread's
// CPU time, so the machine's other work is left out) and `worst_at`, when it
// came (seconds from the start); `median_ms`, the median frame. Run with
// GALLIUM_NOOP=1 for the program's own cost alone: drawn by llvmpipe, the
// GPU's work is done on the CPU too, and waiting for it shows in the frames.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AppBench.h"
#include "host/ScreenTable.h"
#include "engine/core/Director.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 60;

double playSeconds() {
    if (const char* s = std::getenv("STORYBOOK_PLAY_SECONDS")) {
        double v = std::atof(s);
        if (v > 0) return v;
    }
    return 10;
}

std::unique_ptr<bench::App>& theApp() {
    static std::unique_ptr<bench::App> app;
    return app;
}

void BM_Play(benchmark::State& state) {
    const host::ScreenEntry& entry = host::screenTable()[size_t(state.range(0))];
    state.SetLabel(entry.name);
    std::unique_ptr<bench::App>& app = theApp();
    if (!app) {
        app = std::make_unique<bench::App>();
        if (app->ok()) {
            // What every screen finds ready in the app: the renderer's programs.
            app->screen().setHoldWhileEntering(true);
            Director::shared().step(float(kFrame));
            app->screen().drawFrame();
        }
    }
    if (!app->ok()) {
        state.SkipWithError("no headless EGL context");
        return;
    }
    Director& d = Director::shared();
    Screen& screen = app->screen();
    const int frames = std::max(2, int(playSeconds() * 60 + 0.5));
    for (auto _ : state) {
        std::vector<double> cpu, wall;
        cpu.reserve(size_t(frames));
        wall.reserve(size_t(frames));
        double due = bench::wallSeconds();
        int shown = 0;  // the first frame that shows the screen
        for (int f = 0; f < frames; ++f) {
            int held = screen.heldFrames();
            double w0 = bench::wallSeconds(), c0 = bench::threadSeconds();
            if (f == 0) host::openScreen(host::ScreenChoice{&entry, entry.usual});
            double built = bench::wallSeconds();
            d.step(float(kFrame));
            double stepped = bench::wallSeconds();
            screen.drawFrame();
            if (f == 0) {
                state.counters["build_ms"] = (built - w0) * 1e3;
                state.counters["step_ms"] = (stepped - built) * 1e3;
                state.counters["draw_ms"] = (bench::wallSeconds() - stepped) * 1e3;
            }
            screen.present();
            double w1 = bench::wallSeconds(), c1 = bench::threadSeconds();
            if (shown == 0 && screen.heldFrames() == held) shown = f + 1;
            cpu.push_back(c1 - c0);
            wall.push_back(w1 - w0);
            // As a window's buffer swap would, the GPU finishes the frame before
            // the next one; that is its time, not this thread's.
            glFinish();
            due += kFrame;
            double rest = due - bench::wallSeconds();
            if (rest > 0) std::this_thread::sleep_for(std::chrono::duration<double>(rest));
        }
        if (shown == 0) shown = frames;
        double entryWorst = *std::max_element(wall.begin(), wall.begin() + shown);
        size_t worst = size_t(std::max_element(cpu.begin() + shown, cpu.end()) - cpu.begin());
        std::vector<double> sorted(cpu.begin() + shown, cpu.end());
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        state.counters["first_ms"] = wall[0] * 1e3;
        state.counters["entry_frames"] = shown;
        state.counters["entry_ms"] = entryWorst * 1e3;
        state.counters["worst_ms"] = cpu[worst] * 1e3;
        state.counters["worst_at"] = double(worst) * kFrame;
        state.counters["median_ms"] = sorted[sorted.size() / 2] * 1e3;
        state.SetIterationTime(cpu[worst]);
    }
}

}  // namespace

// The screens are registered once the table of them is there (not before
// main: it is another file's static).
int main(int argc, char** argv) {
    for (size_t i = 0; i < host::screenTable().size(); ++i)
        benchmark::RegisterBenchmark("BM_Play", BM_Play)
            ->Arg(int(i))
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theApp().reset();
    return 0;
}
