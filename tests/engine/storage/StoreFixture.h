/*
 * Sets up and clears away what each storage test works with. The helpers build paths in the test's
 * folder, read files from it and search the collected log lines. Tests may also reset `dir_` and
 * `logs_` themselves between cases.
 */
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"

// A private folder per test and the log lines written while it runs.
class StoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("store-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The pid keeps parallel runs apart; this clears what a dead run with the same pid left.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    void TearDown() override {
        // The listener holds `this`, so it must go before the fixture does.
        eng::logging::removeListener(logId_);
        std::filesystem::remove_all(dir_);
    }
    std::string file(const std::string& name = "settings.json") const {
        return (dir_ / name).string();
    }
    static std::string slurp(const std::string& path) {
        // A file that can't be opened reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool logged(const std::string& part) const {
        for (auto& l : logs_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir_;
    std::vector<std::string> logs_;
    int logId_ = 0;
};
