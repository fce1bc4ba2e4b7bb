/*
 * Gives each test a scratch folder behind the process-wide file lookup and asset caches, and
 * empties both on the way in and out. A test writes its input with put(), loads it through the
 * shared caches by a name relative to the folder, and then looks at misses() and the collected log
 * lines. Because the state is shared by the whole process, SetUp and TearDown must both run.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"

// A private asset folder per test as the only search path, empty caches, no
// misses, and the log lines written while the test runs.
class AssetFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("assets-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of this name, since process ids
        // are reused.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        eng::Files::shared().setSearchPaths({dir_.string()});
        reset();
        eng::logging::setEcho(false);
        // The listener holds this object's address, so TearDown must remove it before the object
        // goes.
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        reset();
        eng::logging::removeListener(logId_);
        eng::logging::setEcho(true);
        eng::Files::shared().setSearchPaths({});
        std::filesystem::remove_all(dir_);
    }
    // Leaves the files and the collected log lines alone, so a test can call it between cases.
    static void reset() {
        eng::SpriteFrameCache::shared().clear();
        eng::TextureCache::shared().clear();
        eng::Files::shared().resetMisses();
    }

    // Writes a file under the asset folder (sub-folders made as needed); returns its path.
    std::string put(const std::string& name, const void* data, size_t size) {
        auto path = dir_ / name;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(static_cast<const char*>(data), std::streamsize(size));
        return path.string();
    }
    std::string put(const std::string& name, const std::string& text) {
        return put(name, text.data(), text.size());
    }
    std::string put(const std::string& name, const std::vector<uint8_t>& bytes) {
        return put(name, bytes.data(), bytes.size());
    }

    static std::vector<uint8_t> slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static std::string fixture(const std::string& name) {
        return std::string(STORYBOOK_SOURCE_DIR) + "/tests/engine/assets/fixtures/" + name;
    }
    bool logged(const std::string& part) const {
        for (auto& l : logs_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    static int misses() { return eng::Files::shared().missCount(); }

    std::filesystem::path dir_;
    std::vector<std::string> logs_;
    int logId_ = 0;
};
