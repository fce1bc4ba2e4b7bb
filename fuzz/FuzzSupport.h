#pragma once
// What every fuzz target shares: a quiet log, a private folder on the first
// run, and a way to stop on a broken promise (libFuzzer keeps the input).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Log.h"

namespace fuzz {

// A fresh folder for this process, removed again at exit.
inline const std::string& folder() {
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        // Memory-backed when there is such a folder: the store fsyncs every flush.
        std::error_code shm;
        fs::path base =
            fs::is_directory("/dev/shm", shm) ? fs::path("/dev/shm") : fs::temp_directory_path();
        fs::path d = base / ("storybook-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        static const fs::path removeAtExit = d;
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        return d.string() + "/";
    }();
    return dir;
}

inline void quiet() {
    eng::logging::setEcho(false);
}

// A promise of the code under test did not hold: abort, so the input is kept.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

inline void write(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace fuzz
