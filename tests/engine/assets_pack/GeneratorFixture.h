// Runs the asset generator on a small manifest of a test's own, in a folder of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace genfixture {

namespace fs = std::filesystem;

// Gives a test its own folder under the system's temporary directory, with manifest/ for input and
// pack/ for output. The test writes manifests, runs the Python generator through a shell, then
// looks at the exit status, the printed text and the files. The folder lasts until TearDown, so
// later runs in one test build on the same pack. A status of -1 means the command did not start or
// did not exit normally.
struct GenRun {
    int status = -1;
    std::string output;
};

class Generator : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart.
        root_ = fs::temp_directory_path() /
                ("genpack-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "manifest");
        fs::create_directories(root_ / "pack");
    }
    void TearDown() override { fs::remove_all(root_); }

    void manifest(const std::string& file, const std::string& json) {
        std::ofstream(root_ / "manifest" / file) << json;
    }
    // extra: more options, e.g. "--art DIR"
    GenRun generate(const std::string& extra = "") {
        // popen reads standard output alone, so 2>&1 brings the error lines in too.
        std::string cmd = std::string(STORYBOOK_ASSET_PYTHON) + " " + STORYBOOK_SOURCE_DIR +
                          "/assets/generate.py --jobs 1 --manifest " +
                          (root_ / "manifest").string() + " --out " + (root_ / "pack").string() +
                          " --stamp " + (root_ / "pack" / ".stamp").string() + " " + extra + " 2>&1";
        GenRun r;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return r;
        char buf[512];
        while (size_t n = fread(buf, 1, sizeof buf, p)) r.output.append(buf, n);
        int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }
    // A missing file reads as an empty string, not as a failure.
    std::string read(const std::string& name) {
        std::ifstream in(root_ / "pack" / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool has(const std::string& name) { return fs::exists(root_ / "pack" / name); }

    fs::path root_;
};

}  // namespace genfixture
