// One simulated frame of N sprites, each running a repeating action sequence.
// Prints the time per frame and per sprite; the per-sprite cost should stay flat
// as N grows (linear growth of the frame).
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/action/Actions.h"
#include "engine/assets/Texture.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

static void BM_Frame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Director& d = Director::shared();
    d.reset();
    auto tex = Texture::fromPixels(4, 4, std::vector<uint8_t>(64, 255));
    auto scene = Scene::create();
    for (int i = 0; i < n; ++i) {
        auto s = Sprite::createWithTexture(tex);
        s->setPosition(float(i % 1024), float(i % 768));
        s->run(act::forever(act::sequence({act::moveBy(0.5f, {10, 0}), act::rotateBy(0.25f, 30),
                                           act::scaleTo(0.25f, 1.2f), act::moveBy(0.5f, {-10, 0}),
                                           act::scaleTo(0.25f, 1.0f)})));
        scene->add(s, i % 5);
    }
    d.runWithScene(scene);
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) d.step(1.0f / 60);
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    state.counters["sprites"] = n;
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] = spent.count() / frames;
    state.counters["ns_per_sprite"] = spent.count() * 1000 / (frames * double(n));
    d.reset();
}
BENCHMARK(BM_Frame)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);
