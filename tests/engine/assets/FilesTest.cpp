// The writable folder: a relative one is made absolute when it is set, so that
// "folder + name" paths land in it once and callers get full paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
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

// Setting the folder clears what killed writers of any of our files left
// there (the photo's too), and a pid that is in use again does not keep an old
// temp: only a writer's lock or a moment's age does.
TEST_F(WritableDirTest, SettingTheFolderClearsEveryFilesLeftoverTempsButNotAWritersOwn) {
    const fs::path data = root / "data";
    fs::create_directories(data);
    const std::string live = std::to_string(::getpid());  // in use, as a reused pid is
    const std::string gone = std::to_string(INT_MAX - 1);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const struct {
        std::string name;
        bool aged, locked, stays;
    } cases[] = {
        {"myPicture.png.tmp." + gone + ".3", false, false, false},  // its writer is gone
        {"myPicture.png.tmp." + live + ".4", true, false, false},   // its pid was reused
        {"settings.json.tmp." + live, true, false, false},
        {"myPicture.png.tmp." + live + ".5", false, false, true},  // being made this instant
        {"myPicture.png.tmp." + gone + ".6", true, true, true},    // a writer holds it
        {"myPicture.png", true, false, true},
        {"notes.tmp.", true, false, true},
        {"notes.tmp.12x", true, false, true},
        {".tmp." + gone, true, false, true},
    };
    std::vector<int> locks;
    for (const auto& c : cases) {
        std::ofstream(data / c.name) << "partial";
        if (c.aged) fs::last_write_time(data / c.name, old);
        if (c.locked) {
            int fd = ::open((data / c.name).c_str(), O_RDWR | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX), 0);
            locks.push_back(fd);
        }
    }
    eng::Files::shared().setWritableDir(data.string());
    for (int fd : locks) ::close(fd);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(data / c.name), c.stays) << c.name;

    // One file's own sweep goes by the same rule.
    std::ofstream(data / ("recommendlist.tmp." + live + ".1")) << "partial";
    fs::last_write_time(data / ("recommendlist.tmp." + live + ".1"), old);
    EXPECT_EQ(eng::removeStaleTemps((data / "recommendlist").string()), 1);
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
