/*
 * Checks how a brush number maps to its settings key, and that an unlock is written through to
 * storage while a number outside 1 to 19 is refused and logged.
 */
#include "AppHarness.h"
#include "drawing/BrushStore.h"
#include "engine/storage/Settings.h"

TEST_F(AppTest, BrushKeysRunFromKeyAToKeySAndNothingElse) {
    const struct {
        int id;
        const char* key;
    } cases[] = {{1, "keyA"}, {8, "keyH"}, {13, "keyM"}, {19, "keyS"}, {0, ""}, {20, ""}, {-1, ""}};
    for (auto& c : cases) EXPECT_EQ(BrushStore::keyFor(c.id), c.key) << c.id;
}

TEST_F(AppTest, UnlockedBrushesAreFlushedAndSurviveARestart) {
    auto all = BrushStore::read();
    ASSERT_EQ(all.size(), 19u);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].id, i + 1);
        EXPECT_FALSE(all[i].unlocked);
    }
    EXPECT_TRUE(BrushStore::unlock(13));
    EXPECT_EQ(eng::Trace::shared().count("flush"), 1u);
    eng::Settings::shared().reload();  // what the next run of the app reads
    EXPECT_TRUE(BrushStore::isUnlocked(13));
    // The list counts from 0 and the ids from 1, so brush 13 sits at index 12.
    EXPECT_TRUE(BrushStore::read()[12].unlocked);
    EXPECT_FALSE(BrushStore::isUnlocked(14));

    clearTrace();
    EXPECT_FALSE(BrushStore::unlock(0));
    EXPECT_FALSE(BrushStore::unlock(20));
    EXPECT_EQ(eng::Trace::shared().count("setting"), 0u);
    // One log line for each refused number, 0 and 20.
    EXPECT_EQ(eng::Trace::shared().count("log"), 2u);
}
