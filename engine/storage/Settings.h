#pragma once
// The key-value settings store: bool, int, float and text by key, read with a
// default. Values live in memory until flush() writes them, atomically, to one
// JSON file in the writable directory. A file that can't be read is moved aside
// (never deleted) and the store starts from defaults.
#include <json/value.h>

#include <mutex>
#include <string>

namespace eng {

class Settings {
  public:
    static Settings& shared();

    // `path` "" means "settings.json" in Files' writable directory, fixed at first use.
    explicit Settings(std::string path = "");

    bool getBool(const std::string& key, bool fallback = false);
    int getInt(const std::string& key, int fallback = 0);
    float getFloat(const std::string& key, float fallback = 0.0f);
    std::string getString(const std::string& key, const std::string& fallback = "");
    bool contains(const std::string& key);

    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setFloat(const std::string& key, float value);  // not-a-number and infinities refused
    void setString(const std::string& key, const std::string& value);

    // Writes every value to the file; false (logged) when it could not.
    bool flush();

    // For tests: drop what is in memory and read the file again (reload), or
    // also delete the file (reset). The path is chosen again on next use.
    void reload();
    void reset();
    void setPath(std::string path);
    std::string path();

    // Largest file that is read; anything bigger is treated as damaged.
    static constexpr size_t kMaxFileBytes = 16u << 20;

  private:
    void ensureLoaded();  // mutex held
    void load();          // mutex held
    void moveAside(const std::string& why);
    const Json::Value* find(const std::string& key, const char* type);
    void set(const std::string& key, Json::Value value);

    std::mutex mutex_;
    std::mutex flushMutex_;  // taken before mutex_, never inside it
    std::string path_;
    bool fixedPath_ = false;
    bool loaded_ = false;
    Json::Value values_{Json::objectValue};
};

}  // namespace eng
