/*
 * Keeps settings as one JSON object in memory, loaded from disk by the first call that needs it.
 * Getters go through find(), which checks the stored type, and setters go through set(), which
 * changes memory and records a trace event. flush() turns the object into text under the value
 * lock and writes it after letting that lock go. A damaged file is renamed during loading, which
 * leaves its path free for the next flush.
 */
#include "engine/storage/Settings.h"

#include <json/writer.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/storage/JsonText.h"
#include "engine/trace/Trace.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "settings.json";

// find() compares these words with the type a getter asks for. Signed and unsigned whole numbers
// are both "int"; null, arrays and objects fall under "other value", which no getter requests.
const char* typeName(const Json::Value& v) {
    switch (v.type()) {
        case Json::booleanValue:
            return "bool";
        case Json::intValue:
        case Json::uintValue:
            return "int";
        case Json::realValue:
            return "float";
        case Json::stringValue:
            return "text";
        default:
            return "other value";
    }
}

// Whole file, or an error text. A missing file is not an error: `missing` is set.
bool readFile(const std::string& path, std::string& out, std::string& error, bool& missing) {
    missing = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either. load() uses this to tell a first run from a file it can't read.
        missing = errno == ENOENT || errno == ENOTDIR;
        error = std::strerror(errno);
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Checked after each block, so an oversized file costs at most one buffer beyond the
        // limit. A file of exactly the limit is accepted.
        if (out.size() > Settings::kMaxFileBytes) {
            error = "larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
            return false;
        }
    }
    // fread gives 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(f)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

Settings& Settings::shared() {
    // Never deleted, so it can still be used while other static objects are destroyed at exit.
    static Settings* s = new Settings;
    return *s;
}

Settings::Settings(std::string path) : path_(std::move(path)), fixedPath_(!path_.empty()) {}

void Settings::setPath(std::string path) {
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    fixedPath_ = !path_.empty();
    // Values not yet flushed are dropped here, and the next use reads the file at the new path.
    loaded_ = false;
    values_ = Json::Value(Json::objectValue);
}

std::string Settings::path() {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return path_;
}

void Settings::ensureLoaded() {
    if (loaded_) return;
    // A path that was not given is worked out anew at each load, so a changed writable directory
    // takes effect after reload(). The name is appended directly, so the directory has to end in a
    // separator.
    if (!fixedPath_) {
        const std::string& dir = Files::shared().writableDir();
        if (dir.empty()) log("settings: no writable directory set; using ./%s", kFileName);
        path_ = dir + kFileName;
    }
    // A load that finds a missing or damaged file counts as well; otherwise each getter would go
    // back to the disk.
    loaded_ = true;
    load();
}

void Settings::load() {
    // Starting empty means that every early return below leaves the store at its defaults.
    values_ = Json::Value(Json::objectValue);
    removeStaleTemps(path_);
    std::string text, error;
    bool missing = false;
    if (!readFile(path_, text, error, missing)) {
        if (!missing) moveAside(error);
        return;
    }
    Json::Value root;
    // Hand-written comments are accepted, but text after the value is damage: {"a":1} x is moved
    // aside.
    if (!json::parse(text, root, &error, {.comments = true, .trailingText = false})) {
        moveAside("not JSON: " + error);
        return;
    }
    // Texts such as [1] or 3 are valid JSON but have no keys to look up.
    if (!root.isObject()) {
        moveAside("not a JSON object");
        return;
    }
    values_ = std::move(root);
}

void Settings::moveAside(const std::string& why) {
    std::string aside;
    std::error_code ec;
    // Takes the first free number, so earlier damaged files survive: with 1 and 2 present, this
    // one becomes ".damaged-3".
    for (int n = 1; n < 1000; ++n) {
        aside = path_ + ".damaged-" + std::to_string(n);
        if (!fs::exists(aside, ec)) break;
    }
    fs::rename(path_, aside, ec);
    if (ec)
        log("settings: %s is unusable (%s) and could not be moved aside: %s; starting from "
            "defaults",
            path_.c_str(), why.c_str(), ec.message().c_str());
    else
        log("settings: %s is unusable (%s); moved to %s, starting from defaults", path_.c_str(),
            why.c_str(), aside.c_str());
}

// The caller must hold mutex_ and finish with the result before releasing it, as the pointer leads
// into values_. Null stands for both an absent key and a wrong type.
const Json::Value* Settings::find(const std::string& key, const char* type) {
    ensureLoaded();
    const Json::Value* v = values_.find(key.data(), key.data() + key.size());
    // A float may also be stored as a whole number, so a file that says 1 instead of 1.0 still
    // works. The reverse is refused: 1.5 is no int.
    if (v && std::strcmp(typeName(*v), type) != 0 &&
        !(std::strcmp(type, "float") == 0 && v->isNumeric() && !v->isBool())) {
        log("settings: \"%s\" holds a %s, not a %s; using the default", key.c_str(), typeName(*v),
            type);
        return nullptr;
    }
    return v;
}

bool Settings::getBool(const std::string& key, bool fallback) {
    std::lock_guard lock(mutex_);
    const Json::Value* v = find(key, "bool");
    return v ? v->asBool() : fallback;
}

int Settings::getInt(const std::string& key, int fallback) {
    std::lock_guard lock(mutex_);
    const Json::Value* v = find(key, "int");
    // find() accepts whole numbers of any size as "int". 3000000000 gets this far, and asInt would
    // throw on it.
    if (v && !v->isInt()) {
        log("settings: \"%s\" is out of the int range; using the default", key.c_str());
        return fallback;
    }
    return v ? v->asInt() : fallback;
}

float Settings::getFloat(const std::string& key, float fallback) {
    std::lock_guard lock(mutex_);
    const Json::Value* v = find(key, "float");
    return v ? static_cast<float>(v->asDouble()) : fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) {
    std::lock_guard lock(mutex_);
    const Json::Value* v = find(key, "text");
    return v ? v->asString() : fallback;
}

bool Settings::contains(const std::string& key) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return values_.isMember(key);
}

void Settings::set(const std::string& key, Json::Value value) {
    if (key.empty()) {
        log("settings: refused a value without a key");
        return;
    }
    Json::Value f(Json::objectValue);
    f["key"] = key;
    // Copied rather than moved, because the store takes `value` itself below.
    f["value"] = value;
    {
        std::lock_guard lock(mutex_);
        ensureLoaded();
        values_[key] = std::move(value);
    }
    // Recorded after mutex_ is released, so the trace's lock and its clock never run inside the
    // settings lock.
    Trace::shared().record("setting", f);
}

void Settings::setBool(const std::string& key, bool value) {
    set(key, Json::Value(value));
}
void Settings::setInt(const std::string& key, int value) {
    set(key, Json::Value(value));
}

void Settings::setFloat(const std::string& key, float value) {
    // JSON has no notation for these numbers, so they could not be read back from the file.
    if (!std::isfinite(value)) {
        log("settings: refused a non-finite number for \"%s\"", key.c_str());
        return;
    }
    set(key, Json::Value(static_cast<double>(value)));
}

void Settings::setString(const std::string& key, const std::string& value) {
    set(key, Json::Value(value));
}

bool Settings::flush() {
    // One flush at a time, so the file ends with the latest values whichever
    // thread flushed them; readers and setters are not held up by the disk.
    std::lock_guard flushing(flushMutex_);
    std::string text, path, error;
    {
        std::lock_guard lock(mutex_);
        // Without this, flushing a store that nobody has used yet would replace the existing file
        // with an empty object.
        ensureLoaded();
        Json::StreamWriterBuilder b;
        b["indentation"] = " ";
        b["emitUTF8"] = true;  // bytes go out as they came in, valid UTF-8 or not
        text = Json::writeString(b, values_) + "\n";
        path = path_;
    }
    bool ok = writeFileAtomic(path, text.data(), text.size(), &error);
    if (!ok) log("settings: cannot write %s: %s", path.c_str(), error.c_str());
    Json::Value f(Json::objectValue);
    if (!ok) f["error"] = error;
    Trace::shared().record("flush", f);
    return ok;
}

void Settings::reload() {
    std::lock_guard lock(mutex_);
    // Marking the store unloaded is enough: ensureLoaded() then reads the file again and drops
    // unflushed values.
    loaded_ = false;
    ensureLoaded();
}

void Settings::reset() {
    std::lock_guard lock(mutex_);
    // Needed for its side effect: it settles path_, so there is a file name to remove. The error
    // code goes unread, so a file that does not exist is no problem.
    ensureLoaded();
    std::error_code ec;
    fs::remove(path_, ec);
    values_ = Json::Value(Json::objectValue);
    loaded_ = false;
}

}  // namespace eng
