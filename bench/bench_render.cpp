// The frame cost of N sprites from one atlas, drawn through the scene graph and
// the renderer, against a plain GL ES 2 loop drawing the same quads (the floor).
// Each iteration draws both, so one run prints both times, their ratio and the
// draw calls per frame. The aim: ratio at most 1.2, one draw call per frame.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "bench/support/PlainGl.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/core/Director.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace eng;

namespace {

constexpr int kW = 1024, kH = 768, kSheet = 256, kCell = 64;

// Each of the 16 cells gets a filled disc of radius 30, coloured by the cell's index, on a fully
// clear ground.
Ref<Texture> sheet() {
    std::vector<uint8_t> px(size_t(kSheet) * kSheet * 4);
    for (int y = 0; y < kSheet; ++y)
        for (int x = 0; x < kSheet; ++x) {
            uint8_t* p = &px[(size_t(y) * kSheet + x) * 4];
            int cell = (y / kCell) * 4 + x / kCell;
            bool ring =
                (x % kCell - 32) * (x % kCell - 32) + (y % kCell - 32) * (y % kCell - 32) < 900;
            uint8_t a = ring ? 255 : 0;
            // Colours are scaled by alpha, so clear pixels are all zero. The GL_ONE blend in
            // PlainLoop::frame needs this premultiplied form.
            p[0] = uint8_t((cell * 53) & 255) * a / 255, p[1] = uint8_t(200 * a / 255);
            p[2] = uint8_t((cell * 97) & 255) * a / 255, p[3] = a;
        }
    return Texture::fromPixels(kSheet, kSheet, std::move(px), "bench sheet");
}

// Spreads the centres over the view by modulo steps, the same for both ways of drawing. x stays in
// 32..991 and y in 32..735, so no 64-pixel quad crosses the edge; sprite 100 lands at (852, 404).
Vec2 place(int i) {
    return {float((i * 37) % (kW - kCell) + kCell / 2), float((i * 53) % (kH - kCell) + kCell / 2)};
}
// Sprites take the 16 cells in turn: sprite 21 uses cell 5, whose corner is at (64, 64).
Rect cellRect(int i) {
    return {float((i % 16) % 4 * kCell), float((i % 16) / 4 * kCell), kCell, kCell};
}

// The floor: what drawing these quads costs with nothing in between.
class PlainLoop {
  public:
    // Needs a current GL context, which must still be there when the destructor deletes the
    // objects. The indices never change, so they are uploaded once here, while frame() rewrites
    // the vertices.
    PlainLoop(const Texture& tex, int n) : n_(n) {
        program_ = bench::plainSpriteProgram();
        texture_ = bench::plainTexture(tex);
        std::vector<uint16_t> idx;
        for (int q = 0; q < n; ++q) {
            // Vertex numbers are 16 bits wide, so n may be at most 16384 (65536 vertices); the
            // largest run, 4000 sprites, uses 16000.
            auto b = uint16_t(q * 4);
            idx.insert(idx.end(), {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2),
                                   uint16_t(b + 1), uint16_t(b + 3)});
        }
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(),
                     GL_STATIC_DRAW);
        verts_.resize(size_t(n) * 4);
    }
    ~PlainLoop() {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteTextures(1, &texture_);
        glDeleteProgram(program_);
    }
    // Recomputes all vertices on each call and sets its GL state anew, since the renderer draws in
    // the same context between calls.
    void frame(GLuint framebuffer) {
        for (int i = 0; i < n_; ++i) {
            Vec2 c = place(i);
            Rect r = cellRect(i);
            float u0 = r.minX() / kSheet, u1 = r.maxX() / kSheet, v0 = r.minY() / kSheet,
                  v1 = r.maxY() / kSheet;
            float x0 = c.x - kCell / 2.f, x1 = c.x + kCell / 2.f, y0 = c.y - kCell / 2.f,
                  y1 = c.y + kCell / 2.f;
            V* v = &verts_[size_t(i) * 4];
            // Corners run bottom left, bottom right, top left, top right. World y points up while
            // row 0 of the picture is its top, so the lower corners take v1, the larger v.
            v[0] = {x0, y0, u0, v1, 255, 255, 255, 255};
            v[1] = {x1, y0, u1, v1, 255, 255, 255, 255};
            v[2] = {x0, y1, u0, v0, 255, 255, 255, 255};
            v[3] = {x1, y1, u1, v0, 255, 255, 255, 255};
        }
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, kW, kH);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(program_);
        // Maps pixels to clip space: x = 0 becomes -1, 512 becomes 0 and 1024 becomes 1.
        glUniform4f(glGetUniformLocation(program_, "uMap"), 2.f / kW, 2.f / kH, -1, -1);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        // Giving the buffer new storage each frame lets the driver avoid waiting for a draw that
        // still reads the old contents.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(V)), verts_.data(),
                     GL_STREAM_DRAW);
        for (GLuint a : {0u, 1u, 2u}) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<void*>(offsetof(V, x)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V),
                              reinterpret_cast<void*>(offsetof(V, u)));
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V),
                              reinterpret_cast<void*>(offsetof(V, r)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glDrawElements(GL_TRIANGLES, n_ * 6, GL_UNSIGNED_SHORT, nullptr);
    }

  private:
    struct V {
        float x, y, u, v;
        uint8_t r, g, b, a;
    };
    int n_;
    GLuint program_ = 0, texture_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<V> verts_;
};

void BM_AtlasSprites(benchmark::State& state) {
    const int n = int(state.range(0));
    Ref<HeadlessContext> ctx = bench::openHeadless(state, {kW, kH});
    if (!ctx) return;
    Director& d = Director::shared();
    Screen screen(ctx);
    Ref<Texture> tex = sheet();
    Ref<Scene> scene = Scene::create();
    for (int i = 0; i < n; ++i) {
        Rect r = cellRect(i);
        Ref<Sprite> s = Sprite::createWithFrame(SpriteFrame::make(tex, r, false, {}, r.size, ""));
        s->setPosition(place(i));
        scene->add(s);
    }
    d.runWithScene(scene);
    // Declared after ctx, so it is destroyed, with its GL calls, before this function lets go of
    // the context.
    PlainLoop floor(*tex, n);

    using Clock = std::chrono::steady_clock;
    double sceneTime = 0, floorTime = 0;
    screen.drawFrame();  // uploads the sheet
    glFinish();
    for (auto _ : state) {
        auto t0 = Clock::now();
        screen.drawFrame();
        // GL calls may return before the drawing is done; waiting here keeps the scene's drawing
        // out of the floor's time.
        glFinish();
        auto t1 = Clock::now();
        floor.frame(ctx->framebuffer());
        glFinish();
        auto t2 = Clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        sceneTime += s;
        floorTime += std::chrono::duration<double>(t2 - t1).count();
        // Only the scene's time becomes the benchmark's reported time; the floor shows up just in
        // the counters.
        state.SetIterationTime(s);
    }
    double it = double(state.iterations());
    state.counters["scene_us"] = sceneTime / it * 1e6;
    state.counters["floor_us"] = floorTime / it * 1e6;
    state.counters["ratio"] = floorTime > 0 ? sceneTime / floorTime : 0;
    // Counts from the last drawFrame, not a sum over the run; the floor bypasses the renderer and
    // adds nothing to them.
    state.counters["draw_calls"] = screen.renderer().lastFrame().drawCalls;
    state.counters["quads"] = screen.renderer().lastFrame().quads;
    d.reset();
}
BENCHMARK(BM_AtlasSprites)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
