#pragma once
// Shared by the effects tests: a clean director, a private asset folder, the
// log lines written during the test, a drawer that records what it is asked to
// draw, and a stand-in for the GPU side's offscreen pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Files.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Graphics.h"
#include "engine/trace/Trace.h"

namespace fx {

// What a drawer was asked to do, in order.
struct Drawn {
    enum Kind { Quad, Mesh, PushClip, PopClip } kind;
    const eng::Texture* texture = nullptr;
    std::vector<eng::Vertex> vertices;
    std::vector<uint16_t> indices;
    eng::BlendMode blend;
    eng::Rect clip;

    eng::Vec2 centre() const {
        eng::Vec2 c;
        for (auto& v : vertices) c += v.pos;
        return vertices.empty() ? c : c / float(vertices.size());
    }
};

class RecordingDrawer : public eng::Drawer {
  public:
    std::vector<Drawn> calls;
    void quad(const eng::Texture* t, const eng::Vertex c[4], eng::BlendMode b) override {
        calls.push_back({Drawn::Quad, t, {c, c + 4}, {}, b, {}});
    }
    void mesh(const eng::Texture* t, const eng::Vertex* v, int n, const uint16_t* idx, int ni,
              eng::BlendMode b) override {
        calls.push_back({Drawn::Mesh, t, {v, v + n}, {idx, idx + ni}, b, {}});
    }
    void pushClip(const eng::Rect& r) override {
        calls.push_back({Drawn::PushClip, nullptr, {}, {}, {}, r});
    }
    void popClip() override { calls.push_back({Drawn::PopClip, nullptr, {}, {}, {}, {}}); }

    std::vector<Drawn> only(Drawn::Kind k) const {
        std::vector<Drawn> out;
        for (auto& c : calls)
            if (c.kind == k) out.push_back(c);
        return out;
    }
    // The kinds in order, as a string: "q" quad, "m" mesh, "(" push, ")" pop.
    std::string shape() const {
        std::string s;
        for (auto& c : calls) s += "qm()"[c.kind];
        return s;
    }
};

// Offscreen pictures without a GPU: the content is drawn into a recording
// drawer (kept for inspection) and the picture is a plain grey.
class FakeGraphics : public eng::Graphics {
  public:
    struct Picture {
        int width, height;
        std::vector<Drawn> content;
    };
    std::vector<Picture> pictures;
    bool fail = false;

    bool renderOffscreen(int w, int h, eng::Color4F, const std::function<void(eng::Drawer&)>& fn,
                         std::vector<uint8_t>* out) override {
        if (fail) return false;
        RecordingDrawer d;
        if (fn) fn(d);
        pictures.push_back({w, h, d.calls});
        if (out) out->assign(size_t(w) * size_t(h) * 4, 128);
        return true;
    }
    bool captureFrame(int*, int*, std::vector<uint8_t>*) override { return false; }
};

class EffectsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("effects-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng::Files::shared().setSearchPaths({dir_.string()});
        eng::Files::shared().resetMisses();
        eng::TextureCache::shared().clear();
        eng::Director::shared().reset();
        eng::Trace::shared().clear();
        eng::logging::setEcho(false);
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        eng::Director::shared().reset();
        eng::Graphics::setCurrent(nullptr);
        eng::TextureCache::shared().clear();
        eng::logging::removeListener(logId_);
        eng::logging::setEcho(true);
        eng::Files::shared().setSearchPaths({});
        std::filesystem::remove_all(dir_);
    }

    static void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) eng::Director::shared().step(dt);
    }
    static eng::Director& director() { return eng::Director::shared(); }

    std::string put(const std::string& name, const std::string& text) {
        auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The log lines that contain every one of `words`.
    int logged(std::initializer_list<std::string> words) const {
        int n = 0;
        for (auto& l : logs_) {
            bool all = true;
            for (auto& w : words) all = all && l.find(w) != std::string::npos;
            n += all;
        }
        return n;
    }

    std::filesystem::path dir_;
    std::vector<std::string> logs_;
    int logId_ = 0;
};

}  // namespace fx
