/*
 * Checks that handles share one counted object which dies with the last of them, that a failed
 * init yields an empty handle and leaves nothing alive, and that reseeding the shared random
 * source repeats its sequence.
 */
#include <gtest/gtest.h>

#include "engine/base/Object.h"
#include "engine/base/Random.h"

namespace {

struct Thing : eng::Object {
    int value = 0;
    bool init(int v) {
        value = v;
        return v >= 0;
    }
};

TEST(Object, HandlesCountLiveObjectsAndFreeOnLastRelease) {
    ASSERT_EQ(eng::objects::live<Thing>(), 0);
    {
        auto a = eng::create<Thing>(3);
        ASSERT_TRUE(a);
        eng::Ref<Thing> b = a;
        EXPECT_EQ(a->refCount(), 2);
        EXPECT_EQ(eng::objects::live<Thing>(), 1);
        // The lookup by text needs the full type name, unnamed namespace included.
        EXPECT_EQ(eng::objects::live("(anonymous namespace)::Thing"), 1);
    }
    EXPECT_EQ(eng::objects::live<Thing>(), 0);
}

TEST(Object, FailedBuildYieldsNoObject) {
    auto bad = eng::create<Thing>(-1);
    EXPECT_FALSE(bad);
    EXPECT_EQ(eng::objects::live<Thing>(), 0);
}

TEST(Random, SeededSequenceRepeats) {
    auto& r = eng::Random::shared();
    r.seed(42);
    uint32_t a = r.next(), b = r.next();
    r.seed(42);
    EXPECT_EQ(r.next(), a);
    EXPECT_EQ(r.next(), b);
    EXPECT_EQ(r.below(0), 0u);
    EXPECT_LT(r.below(7), 7u);
}

}  // namespace
