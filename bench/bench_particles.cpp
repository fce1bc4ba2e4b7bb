// One simulated frame of glitter: S particle systems of 200 particles each,
// stepped and drawn into a drawer that only counts. Prints the time per frame
// and per particle; the per-particle cost should stay flat as S grows.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/assets/Texture.h"
#include "engine/core/Director.h"
#include "engine/effects/ParticleSystem.h"
#include "engine/scene/Scene.h"

using namespace eng;

namespace {

struct CountingDrawer : Drawer {
    long quads = 0;
    void quad(const Texture*, const Vertex[4], BlendMode) override { ++quads; }
    void mesh(const Texture*, const Vertex*, int, const uint16_t*, int, BlendMode) override {}
    void pushClip(const Rect&) override {}
    void popClip() override {}
};

ParticleConfig glitter() {
    ParticleConfig c;
    c.maxParticles = 200;
    c.emissionRate = 200;
    c.life = 1, c.lifeVar = 0.2f;
    c.startSize = 12, c.endSize = 2;
    c.angle = 90, c.angleVar = 180;
    c.speed = 80, c.speedVar = 20;
    c.gravity = {0, -60};
    c.radialAccel = 10;
    c.tangentialAccel = 20;
    return c;
}

}  // namespace

static void BM_ParticleFrame(benchmark::State& state) {
    const int systems = static_cast<int>(state.range(0));
    Director& d = Director::shared();
    d.reset();
    auto dot = Texture::fromPixels(8, 8, std::vector<uint8_t>(8 * 8 * 4, 255));
    auto scene = Scene::create();
    for (int i = 0; i < systems; ++i) {
        auto p = ParticleSystem::create(glitter(), dot);
        p->setPosition(float(50 + (i * 97) % 900), float(50 + (i * 53) % 650));
        scene->add(p);
    }
    d.runWithScene(scene);
    for (int i = 0; i < 120; ++i) d.step(1.0f / 60);  // fill up to the steady state
    CountingDrawer drawer;
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        d.step(1.0f / 60);
        d.draw(drawer);
    }
    std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    const double particles = double(drawer.quads) / double(state.iterations());
    const double frames = double(state.iterations());
    state.counters["us_per_frame"] = spent.count() / frames;
    state.counters["ns_per_particle"] = spent.count() * 1000 / (frames * double(particles));
    d.reset();
}
BENCHMARK(BM_ParticleFrame)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
