// What a page turn and the wave and shake grids cost per frame, against a plain
// frame of the same page drawn in the same iteration (interleaved, in one
// process). The page: a full-screen picture and thirty smaller ones.
//
// The page turn sweeps back and forth over its middle (0.4..0.6), moving each
// frame as far as a one-second turn does at 60 frames a second, so every frame
// bends the page anew, as a child sees it.
//
// `path` 0 draws the offscreen pictures on the GPU and keeps them there (what
// the engine does); 1 reads each one back and uploads it again, as a device
// without its own offscreen pictures would, for comparison.
//
// Run with GALLIUM_NOOP=1 for the programs' own CPU cost; `cpu_only` says which
// mode ran.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/support/PlainGl.h"
#include "engine/action/Actions.h"
#include "engine/core/Director.h"
#include "engine/effects/GridActions.h"
#include "engine/effects/PageTurnTransition.h"
#include "engine/render/Screen.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

constexpr int kW = 1024, kH = 768;
constexpr float kDt = 1.0f / 60;

Ref<Texture> picture(int w, int h, uint8_t shade) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = shade, px[i + 1] = uint8_t(i / 4 % 251), px[i + 2] = uint8_t(255 - shade),
        px[i + 3] = 255;
    return Texture::fromPixels(w, h, std::move(px), "bench page");
}

// A page: one layer holding the background and thirty pictures.
Ref<Scene> page(uint8_t shade, Layer** layerOut = nullptr) {
    Ref<Scene> s = Scene::create();
    Ref<Layer> layer = Layer::create();
    layer->setContentSize({kW, kH});
    Ref<Sprite> bg = Sprite::createWithTexture(picture(kW, kH, shade));
    bg->setPosition(kW / 2.f, kH / 2.f);
    layer->add(bg);
    Ref<Texture> small = picture(96, 96, uint8_t(shade + 60));
    for (int i = 0; i < 30; ++i) {
        Ref<Sprite> p = Sprite::createWithTexture(small);
        p->setPosition(float(60 + (i * 131) % (kW - 120)), float(60 + (i * 89) % (kH - 120)));
        layer->add(p, 1);
    }
    if (layerOut) *layerOut = layer.get();
    s->add(layer);
    return s;
}

// Offscreen pictures through read-back: only renderOffscreen is passed on, so
// pictures take the read-back-and-upload way of Graphics' default.
struct ReadBack : Graphics {
    Screen* screen;
    explicit ReadBack(Screen* s) : screen(s) {}
    bool renderOffscreen(int w, int h, Color4F clear, const std::function<void(Drawer&)>& content,
                         std::vector<uint8_t>* out) override {
        return screen->renderOffscreen(w, h, clear, content, out);
    }
    bool captureFrame(int* w, int* h, std::vector<uint8_t>* out) override {
        return screen->captureFrame(w, h, out);
    }
};

bool cpuOnly() {
    const char* noop = std::getenv("GALLIUM_NOOP");
    return noop && std::strcmp(noop, "0") != 0;
}

// This thread's CPU time when CPU-only (a busy machine's waits left out), else
// the wall clock (Mesa's drawing threads count).
double now() {
    if (!cpuOnly())
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The plain frame: the page drawn straight through the renderer.
void drawPlain(Screen& screen, HeadlessContext& ctx, Scene& scene) {
    RenderTarget t;
    t.framebuffer = ctx.framebuffer();
    t.pixels = {kW, kH};
    t.viewport = t.world = {0, 0, kW, kH};
    Renderer& r = screen.renderer();
    if (!r.begin(t)) return;
    scene.visit(r, Affine::identity(), 255, Color3::white());
    r.end();
}

// A page turn whose progress the benchmark sets each frame.
class SweptPageTurn : public PageTurnTransition {
  public:
    float at = 0.5f;

  protected:
    void drawTransition(Drawer& drawer, const Affine& world, float) override {
        PageTurnTransition::drawTransition(drawer, world, at);
    }
};

// Progress of frame i: a triangle wave over 0.4..0.6, 1/60 a frame.
float sweep(int64_t i) {
    constexpr int kLeg = 12;  // frames from one end to the other
    int64_t k = i % (2 * kLeg);
    float legs = float(k < kLeg ? k : 2 * kLeg - k) / kLeg;
    return 0.4f + 0.2f * legs;
}

enum class Effect { PageTurn, Waves, Shake };

void run(benchmark::State& state, Effect effect) {
    const bool readBack = state.range(0) != 0;
    Ref<HeadlessContext> ctx = bench::openHeadless(state, {kW, kH});
    if (!ctx) return;
    Director& d = Director::shared();
    Screen screen(ctx);
    ReadBack readBackGraphics(&screen);
    if (readBack) Graphics::setCurrent(&readBackGraphics);

    Ref<Scene> plain = page(40);
    plain->onEnter();
    Layer* layer = nullptr;
    Ref<Scene> shown = page(40, &layer);
    d.runWithScene(shown);
    SweptPageTurn* turn = nullptr;
    if (effect == Effect::PageTurn) {
        // A turn too long to end while measured; its progress is swept instead.
        Ref<SweptPageTurn> t = create<SweptPageTurn>(1e6f, page(200), false);
        turn = t.get();
        d.replaceScene(t);
        d.step(kDt);
    } else if (effect == Effect::Waves) {
        layer->run(act::gridWaves(1e6f, {16, 12}, 4, 12, true, true));
    } else {
        layer->run(act::gridShake(1e6f, {16, 12}, 4, true));
    }
    d.step(kDt);
    screen.drawFrame();
    drawPlain(screen, *ctx, *plain);
    glFinish();

    double effectTime = 0, plainTime = 0;
    int64_t frame = 0;
    for (auto _ : state) {
        if (turn) turn->at = sweep(frame++);
        double t0 = now();
        d.step(kDt);
        screen.drawFrame();
        glFinish();
        double t1 = now();
        drawPlain(screen, *ctx, *plain);
        glFinish();
        double t2 = now();
        effectTime += t1 - t0;
        plainTime += t2 - t1;
        state.SetIterationTime(t1 - t0);
    }
    double it = double(state.iterations());
    state.counters["effect_us"] = effectTime / it * 1e6;
    state.counters["plain_us"] = plainTime / it * 1e6;
    state.counters["ratio"] = plainTime > 0 ? effectTime / plainTime : 0;
    state.counters["cpu_only"] = cpuOnly() ? 1 : 0;
    if (readBack) Graphics::setCurrent(&screen);
    plain->onExit();
    plain->cleanup();
    d.reset();
}

void BM_PageTurn(benchmark::State& state) {
    run(state, Effect::PageTurn);
}
void BM_Waves(benchmark::State& state) {
    run(state, Effect::Waves);
}
void BM_Shake(benchmark::State& state) {
    run(state, Effect::Shake);
}
BENCHMARK(BM_PageTurn)
    ->ArgName("path")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Waves)->ArgName("path")->Arg(0)->Arg(1)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(BM_Shake)->ArgName("path")->Arg(0)->Arg(1)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

}  // namespace
