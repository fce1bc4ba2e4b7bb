/*
 * Steps the shared director by hand, 1/60 s a frame by default, so 30 frames make half a second.
 */
#pragma once
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/trace/Trace.h"

// Each test starts with a clean director and trace.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::Director::shared().reset();
        eng::Trace::shared().clear();
    }
    // The director outlives the test, and so would a scene left running in it.
    void TearDown() override { eng::Director::shared().reset(); }
    static void frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) eng::Director::shared().step(dt);
    }
    static eng::Director& director() { return eng::Director::shared(); }
};
