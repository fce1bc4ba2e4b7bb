// The sprite benchmark's workload (bench/bench_sprites.cpp) in a web page: N
// 8x8 sprites from one atlas, each moving back and forth by 16 px and turning
// 180°/s through a repeating action, stepped by the director and drawn through
// the scene graph and the renderer onto the page's WebGL canvas.
//
// A frame is timed until it is finished: one pixel is read back after the
// drawing, which waits for the browser's GPU process (SwiftShader when there is
// no GPU). Per sprite, `tick_ns` is the actions' share, `draw_ns` the rest, and
// `submit_ns` the page's own part of the frame (until the drawing calls are
// made, before the wait); `frame_ms` is what a whole frame takes.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <emscripten/emscripten.h>

#include <vector>

#include "bench/support/SpriteWorkload.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/render/web/CanvasContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {



Ref<CanvasContext> canvas() {
    static Ref<CanvasContext> c = [] {
        Ref<CanvasContext> made = CanvasContext::create("#canvas");
        if (made) made->setDrawableSize(bench::kW, bench::kH);
        return made;
    }();
    return c;
}

void finish() {
    uint8_t px[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
}

void BM_SpritesInPage(benchmark::State& state) {
    const int n = int(state.range(0));
    Ref<CanvasContext> ctx = canvas();
    if (!ctx) {
        state.SkipWithError("no WebGL in this page");
        return;
    }
    Director& d = Director::shared();
    d.reset();
    d.setDesignResolution({bench::kW, bench::kH}, ResolutionPolicy::ShowAll);
    Screen screen(ctx);
    Ref<Texture> tex = bench::spriteSheet();
    Ref<Scene> scene = bench::spriteScene(tex, n);
    d.runWithScene(scene);
    d.step(bench::kDt);
    screen.drawFrame();  // uploads the sheet
    finish();
    double total = 0, tick = 0, submit = 0;
    for (auto _ : state) {
        double t0 = emscripten_get_now();
        d.step(bench::kDt);
        double ticked = emscripten_get_now();
        screen.drawFrame();
        double drawn = emscripten_get_now();
        finish();
        double t1 = emscripten_get_now();
        tick += ticked - t0;
        submit += drawn - t0;
        total += t1 - t0;
        state.SetIterationTime((t1 - t0) / 1000);
    }
    double perSprite = 1e6 / (double(state.iterations()) * n);  // ms -> ns
    state.counters["engine_ns"] = total * perSprite;
    state.counters["tick_ns"] = tick * perSprite;
    state.counters["draw_ns"] = (total - tick) * perSprite;
    state.counters["submit_ns"] = submit * perSprite;
    state.counters["frame_ms"] = total / double(state.iterations());
    state.counters["draw_calls"] = screen.renderer().lastFrame().drawCalls;
    d.reset();
}
BENCHMARK(BM_SpritesInPage)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EM_ASM({
        if (Module.benchDone) Module.benchDone();
    });
    return 0;
}
