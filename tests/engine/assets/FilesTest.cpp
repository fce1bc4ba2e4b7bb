// The writable folder: a relative one is made absolute when it is set, so that
// "folder + name" paths land in it once and callers get full paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Files.h"

namespace fs = std::filesystem;

namespace {

class WritableDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("storybook-files-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        before = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(before);
        fs::remove_all(root);
        eng::Files::shared().setWritableDir("");
    }
    fs::path root, before;
};

}  // namespace

TEST_F(WritableDirTest, ARelativeFolderBecomesAbsoluteAndNamesInItAreWrittenOnce) {
    const struct {
        const char* given;
        const char* folder;  // under the working directory
    } cases[] = {
        {"mydata", "mydata/"},
        {"mydata/", "mydata/"},
        {"./a/../mydata", "mydata/"},
        {"deep/er", "deep/er/"},
    };
    eng::Files& files = eng::Files::shared();
    for (const auto& c : cases) {
        files.setWritableDir(c.given);
        std::string want = (root / c.folder).string();
        EXPECT_EQ(files.writableDir(), want) << c.given;
        EXPECT_TRUE(fs::is_directory(want)) << c.given;
        // What the fetcher does: the folder in front of the name.
        ASSERT_TRUE(files.write(files.writableDir() + "recommendlist", "[]")) << c.given;
        EXPECT_TRUE(fs::is_regular_file(want + "recommendlist")) << c.given;
        EXPECT_EQ(files.fullPath("recommendlist"), want + "recommendlist") << c.given;
    }
    EXPECT_FALSE(fs::exists(root / "mydata" / "mydata"));
}

TEST_F(WritableDirTest, AnAbsoluteFolderIsKeptAsGiven) {
    eng::Files& files = eng::Files::shared();
    files.setWritableDir((root / "abs").string());
    EXPECT_EQ(files.writableDir(), (root / "abs").string() + "/");
}

// Only "<name>.tmp.<pid>[.<n>]" with a pid a process can have is a writer's:
// numbers past any pid (and past a 32-bit long) name no one and are kept.
TEST_F(WritableDirTest, TempNamesWithoutAPossiblePidAreNotRemoved) {
    const char* names[] = {"list.tmp.4294967297", "list.tmp.99999999999999999999", "list.tmp.-5",
                           "list.tmp.0", "list.tmp.abc", "list.tmp.12x", "list.tmp.2147483648.1"};
    for (const char* n : names) std::ofstream(root / n) << "x";
    EXPECT_EQ(eng::removeStaleTemps((root / "list").string()), 0);
    for (const char* n : names) EXPECT_TRUE(fs::exists(root / n)) << n;
}
