#pragma once
// Drives the app headless: a clean engine per test, the generated asset pack,
// a private writable directory, silent audio that records, the Java stand-in,
// a seeded random source, and simulated time in 1/60-s frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JavaStandIn.h"
#include "engine/core/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/trace/Trace.h"

class AppTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // ---- time and input (design coordinates, origin bottom-left)
    static constexpr float kFrame = 1.0f / 60;
    void run(eng::Ref<eng::Scene> scene);  // as the first scene
    void wait(double seconds);             // whole frames, rounded to nearest
    void frames(int n);
    void down(float x, float y);
    void move(float x, float y);
    void up(float x, float y);
    void tap(float x, float y);  // down, one frame, up
    void drag(float x1, float y1, float x2, float y2, double seconds);
    void back();

    // ---- looking at the app
    eng::Scene* scene() const;
    // The first layer of the running scene (after a transition: the incoming one).
    eng::Layer* layer() const;
    template <class T>
    T* layerAs() const {
        return dynamic_cast<T*>(layer());
    }
    std::string layerName() const;
    // A node by tag path from the first layer: node({3, 106}) = child 106 of child 3.
    eng::Node* node(std::initializer_list<int> tags) const;
    // Trace helpers.
    std::vector<eng::TraceEvent> events(const std::string& ev) const;
    std::vector<std::string> effects() const;    // files of "effect" events, in order
    std::vector<std::string> analytics() const;  // "id:kind"
    void clearTrace();
    std::string writable() const { return dir_; }

    // The Java side; change answers before the code under test asks.
    JavaStandIn java;
    // Asset misses fail the test unless a test expects them.
    bool allowMisses = false;

  private:
    std::string dir_;
    int hook_ = 0;
};
