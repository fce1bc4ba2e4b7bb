/*
 * Gives the shared trace one direct event and one captured log line, then checks both in order.
 */
#include <gtest/gtest.h>

#include "engine/base/Log.h"
#include "engine/trace/Trace.h"

TEST(Trace, RecordsEventsWithClockAndCapturesLog) {
    auto& trace = eng::Trace::shared();
    trace.clear();
    double now = 1.5;
    trace.setClock([&] { return now; });
    Json::Value f;
    f["file"] = "a.mp3";
    trace.record("effect", f);
    trace.captureLog(true);
    eng::log("hello %d", 7);
    trace.captureLog(false);
    auto all = trace.events();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].toJsonLine(), R"({"ev":"effect","file":"a.mp3","t":1.5})");
    EXPECT_EQ(all[1].ev, "log");
    EXPECT_EQ(all[1].str("text"), "hello 7");
    // The clock lambda refers to the local now, so it must go before this function returns.
    trace.setClock(nullptr);
    trace.clear();
}
