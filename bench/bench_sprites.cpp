// The per-sprite cost of a frame: N 8x8 sprites from one atlas, each moving
// back and forth by 16 px and turning 180°/s through a repeating action, updated
// by the director and drawn through the scene graph and the renderer. Against it,
// in the same process and interleaved frame by frame, two floors: the same update
// written plainly over arrays, one vertex buffer and one draw call. The first
// works out the back-and-forth offset once a frame for all sprites (`floor_ns`);
// the second keeps each sprite's own time and works out its offset and turn
// from it, as an action does (`each_floor_ns`, `each_ratio`).
//
// Run with GALLIUM_NOOP=1 to see only the programs' own CPU cost (Mesa then takes
// every GL call and draws nothing); the `cpu_only` counter says which mode ran.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ctime>
#include <vector>

#include "bench/support/PlainGl.h"
#include "bench/support/SpriteWorkload.h"
#include "engine/action/Actions.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

// Every allocation through new is counted, so the benchmark can show how many
// a frame makes.
namespace {
std::atomic<long> allocations{0};
}  // namespace
// The replacements pair malloc with free; GCC, seeing only one side, warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t bytes) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;


bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return all && std::strstr(all, name);
}

// The floor: the same sprites as plain arrays, updated and drawn with nothing in between.
class PlainSprites {
  public:
    // `eachOwnTime`: every sprite keeps its time and works out its motion from it.
    PlainSprites(const Texture& tex, int n, bool eachOwnTime) : n_(n), eachOwnTime_(eachOwnTime) {
        program_ = bench::plainSpriteProgram();
        uMap_ = glGetUniformLocation(program_, "uMap");
        texture_ = bench::plainTexture(tex);
        wide_ = hasExtension("GL_OES_element_index_uint");
        std::vector<uint32_t> idx;
        for (int q = 0; q < n; ++q) {
            // 16-bit indices restart every 16384 quads (one draw call each).
            uint32_t b = wide_ ? uint32_t(q) * 4 : uint32_t(q % 16384) * 4;
            idx.insert(idx.end(), {b, b + 1, b + 2, b + 2, b + 1, b + 3});
        }
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        if (wide_) {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(),
                         GL_STATIC_DRAW);
        } else {
            std::vector<uint16_t> narrow(idx.begin(), idx.end());
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(narrow.size() * 2), narrow.data(),
                         GL_STATIC_DRAW);
        }
        sprites_.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            Rect r = bench::spriteCell(i);
            sprites_[size_t(i)] = {bench::spritePlace(i),          0,
                                   0,                 r.minX() / bench::kSheet,
                                   r.maxX() / bench::kSheet, r.minY() / bench::kSheet,
                                   r.maxY() / bench::kSheet};
        }
        verts_.resize(size_t(n) * 4);
    }
    ~PlainSprites() {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteTextures(1, &texture_);
        glDeleteProgram(program_);
    }

    void frame(GLuint framebuffer) {
        // Back and forth along x, a triangle wave of period 2 * bench::kHalfPeriod.
        time_ += bench::kDt;
        float dx = offsetAt(time_);
        for (int i = 0; i < n_; ++i) {
            Plain& s = sprites_[size_t(i)];
            if (eachOwnTime_) {
                s.time += bench::kDt;
                dx = offsetAt(s.time);
                s.angle = float(std::fmod(s.time * bench::kTurn, 360.0));
            } else {
                s.angle += bench::kTurn * bench::kDt;
            }
            float rad = -s.angle * 3.14159265f / 180;
            float cs = std::cos(rad), sn = std::sin(rad), h = bench::kCell / 2.f;
            float cx = s.at.x + dx, cy = s.at.y;
            float ax = cs * h, ay = sn * h, bx = -sn * h, by = cs * h;
            V* v = &verts_[size_t(i) * 4];
            v[0] = {cx - ax - bx, cy - ay - by, s.u0, s.v1, 255, 255, 255, 255};
            v[1] = {cx + ax - bx, cy + ay - by, s.u1, s.v1, 255, 255, 255, 255};
            v[2] = {cx - ax + bx, cy - ay + by, s.u0, s.v0, 255, 255, 255, 255};
            v[3] = {cx + ax + bx, cy + ay + by, s.u1, s.v0, 255, 255, 255, 255};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, bench::kW, bench::kH);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        glUniform4f(uMap_, 2.f / bench::kW, 2.f / bench::kH, -1, -1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(V)), verts_.data(),
                     GL_STREAM_DRAW);
        for (GLuint a : {0u, 1u, 2u}) glEnableVertexAttribArray(a);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        if (wide_) {
            attribs(0);
            glDrawElements(GL_TRIANGLES, n_ * 6, GL_UNSIGNED_INT, nullptr);
            return;
        }
        for (int first = 0; first < n_; first += 16384) {
            attribs(size_t(first) * 4);
            int quads = std::min(16384, n_ - first);
            glDrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(size_t(first) * 6 * 2));
        }
    }

  private:
    static float offsetAt(double time) {
        double phase = std::fmod(time, 2.0 * bench::kHalfPeriod) / bench::kHalfPeriod;
        return float(phase < 1 ? phase : 2 - phase) * bench::kMove;
    }
    struct Plain {
        Vec2 at;
        float angle;
        double time;
        float u0, u1, v0, v1;
    };
    struct V {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    void attribs(size_t firstVertex) {
        size_t base = firstVertex * sizeof(V);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<void*>(base + offsetof(V, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<void*>(base + offsetof(V, u)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                              reinterpret_cast<void*>(base + offsetof(V, r)));
    }

    int n_;
    bool eachOwnTime_;
    bool wide_ = false;
    double time_ = 0;
    GLuint program_ = 0, texture_ = 0, vbo_ = 0, ibo_ = 0;
    GLint uMap_ = -1;
    std::vector<Plain> sprites_;
    std::vector<V> verts_;
};

void BM_Sprites(benchmark::State& state) {
    const int n = int(state.range(0));
    Ref<HeadlessContext> ctx = bench::openHeadless(state, {bench::kW, bench::kH});
    if (!ctx) return;
    Director& d = Director::shared();
    Screen screen(ctx);
    Ref<Texture> tex = bench::spriteSheet();
    Ref<Scene> scene = bench::spriteScene(tex, n);
    d.runWithScene(scene);
    PlainSprites floor(*tex, n, false), eachFloor(*tex, n, true);

    // CPU-only runs count this thread's CPU time, so time spent waiting for a
    // core on a busy machine is left out; drawing runs count the wall clock,
    // which includes Mesa's worker threads.
    const char* noop = std::getenv("GALLIUM_NOOP");
    const bool cpuOnly = noop && std::strcmp(noop, "0") != 0;
    auto now = [cpuOnly] {
        if (!cpuOnly) return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    };
    double engineTime = 0, floorTime = 0, eachTime = 0, tickTime = 0;
    long engineAllocations = 0;
    d.step(bench::kDt);
    screen.drawFrame();  // uploads the sheet
    floor.frame(ctx->framebuffer());
    eachFloor.frame(ctx->framebuffer());
    glFinish();
    for (auto _ : state) {
        long before = allocations.load(std::memory_order_relaxed);
        double t0 = now();
        d.step(bench::kDt);
        double ticked = now();
        screen.drawFrame();
        glFinish();
        double t1 = now();
        engineAllocations += allocations.load(std::memory_order_relaxed) - before;
        tickTime += ticked - t0;
        floor.frame(ctx->framebuffer());
        glFinish();
        double t2 = now();
        eachFloor.frame(ctx->framebuffer());
        glFinish();
        double t3 = now();
        engineTime += t1 - t0;
        floorTime += t2 - t1;
        eachTime += t3 - t2;
        state.SetIterationTime(t1 - t0);
    }
    double perSprite = 1e9 / (double(state.iterations()) * n);
    state.counters["engine_ns"] = engineTime * perSprite;
    state.counters["floor_ns"] = floorTime * perSprite;
    // The engine's time split into stepping the actions and drawing.
    state.counters["tick_ns"] = tickTime * perSprite;
    state.counters["draw_ns"] = (engineTime - tickTime) * perSprite;
    state.counters["ratio"] = floorTime > 0 ? engineTime / floorTime : 0;
    state.counters["each_floor_ns"] = eachTime * perSprite;
    state.counters["each_ratio"] = eachTime > 0 ? engineTime / eachTime : 0;
    state.counters["draw_calls"] = screen.renderer().lastFrame().drawCalls;
    // What the engine asks of the C++ heap in a frame (GL drivers use malloc, not counted).
    state.counters["allocs_per_frame"] = double(engineAllocations) / double(state.iterations());
    state.counters["cpu_only"] = cpuOnly ? 1 : 0;
    d.reset();
}
BENCHMARK(BM_Sprites)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
