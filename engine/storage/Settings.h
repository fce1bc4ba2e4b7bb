#pragma once
// The key-value settings store: bool, int, float and text by key, read with a
// default. Values live in memory until a flush writes them, atomically, to one
// JSON file in the writable directory: a kill at any moment leaves the old or
// the new file.
//
// A damaged file (not JSON, not an object, too big) is moved aside (never
// deleted; the newest few such copies are kept) and the store starts from
// defaults. A file that exists but cannot be read (no permission, an I/O
// error) is not damaged: it stays where it is, the store plays on with
// defaults in memory, and nothing is written over it until it can be read
// again; then its values are taken back, with this run's on top.
#include <json/value.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace eng {

class Settings {
  public:
    // Waits for its writes at the end of the process.
    static Settings& shared();

    // `path` "" means "settings.json" in Files' writable directory, fixed at first use.
    explicit Settings(std::string path = "");
    ~Settings();  // waits for the writes asked for
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    bool getBool(const std::string& key, bool fallback = false);
    int getInt(const std::string& key, int fallback = 0);
    float getFloat(const std::string& key, float fallback = 0.0f);
    std::string getString(const std::string& key, const std::string& fallback = "");
    bool contains(const std::string& key);

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);  // not-a-number and infinities refused
    void setString(const std::string& key, const std::string& value);

    // Writes every value to the file and waits for it; false (logged) when it could not.
    bool flush();
    // The same, but the store's own thread writes: the caller (the drawing
    // thread) goes on at once. A later flush, waitForWrites(), reload() and the
    // end of the process wait for it; a failure is logged.
    void flushLater();
    // Waits until every flush asked for so far is written; false when the last write failed.
    bool waitForWrites();

    // For tests: drop what is in memory and read the file again (reload), or
    // also delete the file (reset). The path is chosen again on next use.
    void reload();
    void reset();
    void setPath(std::string path);
    std::string path();
    // For tests: runs on the writing thread just before each write.
    void setBeforeWrite(std::function<void()> hook);

    // Largest file that is read; anything bigger is treated as damaged.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    // Damaged copies kept beside the file ("settings.json.damaged-N", newest N).
    static constexpr int kDamagedKept = 3;

  private:
    void ensureLoaded();  // mutex held
    void load();          // mutex held
    bool stillBlocked();  // mutex held: true while the file cannot be read
    void moveAside(const std::string& why);
    const Json::Value* find(const std::string& key, const char* type);
    void set(const std::string& key, Json::Value value);
    // Hands the values to the writer; 0 when nothing may be written.
    uint64_t ask(std::string* refusal);
    void writerLoop();
    void stopWriter();

    std::mutex mutex_;  // the values; never held while waiting for the disk
    std::string path_;
    bool fixedPath_ = false;
    bool loaded_ = false;
    bool blocked_ = false;  // the file exists but cannot be read
    std::string blockedWhy_;
    Json::Value values_{Json::objectValue};

    // The writer: the newest text waiting, generations asked and written.
    std::mutex writeMutex_;  // taken after mutex_ or alone
    std::condition_variable writeCv_;
    std::thread writer_;
    bool stopping_ = false;
    bool hasPending_ = false;
    std::string pendingText_, pendingPath_;
    uint64_t asked_ = 0, written_ = 0;
    bool lastOk_ = true;
    std::string lastError_;
    std::function<void()> beforeWrite_;
};

}  // namespace eng
