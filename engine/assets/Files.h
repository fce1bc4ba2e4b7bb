#pragma once
// File access by name: reading goes through the asset search path, writing goes
// to the writable directory. Every miss is logged and counted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class Files {
  public:
    static Files& shared();

    // Directories searched in order for relative names (absolute names are used as is).
    void setSearchPaths(std::vector<std::string> dirs);
    void addSearchPath(const std::string& dir, bool front = false);
    const std::vector<std::string>& searchPaths() const { return search_; }

    // The directory the app may write to, made absolute, ending in '/'. Created
    // when set, and cleared of the temp files killed writers left in it.
    void setWritableDir(const std::string& dir);
    const std::string& writableDir() const { return writable_; }

    // Full path of a readable file, or "" when none is found (not counted as a miss).
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Whole file; nullopt (logged and counted as an asset miss) when missing or unreadable.
    std::optional<std::vector<uint8_t>> read(const std::string& name);
    std::optional<std::string> readText(const std::string& name);

    // Writes a whole file atomically: temp file, fsync, rename, fsync of the folder.
    // A crash at any moment leaves the old or the new contents. Relative paths are
    // taken in the writable directory. Records {"ev":"file","path":...,"bytes":...}.
    bool write(const std::string& path, const void* data, size_t size);
    bool write(const std::string& path, const std::string& text) {
        return write(path, text.data(), text.size());
    }

    // Assets that were asked for and not found (tests fail on any).
    int missCount() const { return misses_; }
    const std::vector<std::string>& misses() const { return missed_; }
    void noteMiss(const std::string& what);
    void resetMisses();

  private:
    Files() = default;
    std::vector<std::string> search_;
    std::string writable_;
    int misses_ = 0;
    std::vector<std::string> missed_;
};

// Atomic whole-file write of an absolute or relative path (no trace, no search path).
// The temp file beside it is "<path>.tmp.<pid>.<n>", unique per write.
bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error);
constexpr const char* kTempMark = ".tmp.";

// Deletes the temp files of `path` that a killed writer left; those of a
// writer still at work stay. A writer holds a lock on its temp while it
// writes, so a pid given to another process since does not keep a temp alive:
// an unlocked temp goes once its pid is gone or it is older than
// kStaleTempSeconds. Returns how many went.
int removeStaleTemps(const std::string& path);
// The same for every file in `dir` (the writable directory at start).
int removeStaleTempsIn(const std::string& dir);
constexpr int kStaleTempSeconds = 10;

}  // namespace eng
