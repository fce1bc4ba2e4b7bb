#include <gtest/gtest.h>

#include <string>

#include "engine/base/Format.h"

TEST(Format, FillsThePatternWhateverTheLength) {
    EXPECT_EQ(eng::format("game8word%04d.png", 3), "game8word0003.png");
    EXPECT_EQ(eng::format("pic%d_%d.png", 2, 2), "pic2_2.png");
    EXPECT_EQ(eng::format("%s", ""), "");
    // Far past any fixed buffer: nothing is cut off.
    const std::string longName(5000, 'x');
    EXPECT_EQ(eng::format("%s%d.png", longName.c_str(), 7), longName + "7.png");
}
