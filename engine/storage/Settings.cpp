/*
 * Keeps settings as one JSON object in memory and carries it to and from a file. The first use
 * picks the path and loads the file, and the outcome decides whether the store starts with its
 * values, starts empty or refuses to write for now. Getters and setters then work on the values
 * under mutex_. A flush turns all values into text and hands it to a writer thread, started by the
 * first flush, under writeMutex_. Numbered generations tell waiting callers when their text, or a
 * newer one, has been written. Where both locks are needed, mutex_ is taken first.
 */
#include "engine/storage/Settings.h"

#include <json/writer.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "engine/assets/Files.h"
#include "engine/base/Log.h"
#include "engine/storage/JsonText.h"
#include "engine/trace/Trace.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "settings.json";

// find() compares these words with the type a getter asks for, so they decide matches as well as
// log texts. Signed and unsigned both count as "int"; getInt() checks the range itself.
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

// load() acts on this: Missing means plain defaults, Unreadable blocks writing, Damaged moves the
// file aside.
enum class Read { Ok, Missing, Unreadable, Damaged };

// Whole file, or why not: missing (fine), unreadable (no permission, an I/O
// error: the file may be sound) or damaged (a folder, too big).
Read readFile(const std::string& path, std::string& out, std::string& error) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        // Copied at once, since later library calls may change errno.
        int e = errno;
        error = std::strerror(e);
        // ENOTDIR means that a parent in the path is not a folder, so no settings file can exist
        // there either.
        if (e == ENOENT || e == ENOTDIR) return Read::Missing;
        return e == EISDIR ? Read::Damaged : Read::Unreadable;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, &std::fclose);
    char buf[16384];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        out.append(buf, n);
        // Checked after each chunk, so a huge file costs at most one buffer beyond the limit.
        // Exactly 16777216 bytes still pass; one more is damage.
        if (out.size() > Settings::kMaxFileBytes) {
            error = "larger than " + std::to_string(Settings::kMaxFileBytes) + " bytes";
            return Read::Damaged;
        }
    }
    // fread gives 0 both at the end and on an error. On Linux a folder can be opened for reading
    // and fails only here, with EISDIR.
    if (std::ferror(f)) {
        int e = errno;
        error = std::strerror(e);
        return e == EISDIR ? Read::Damaged : Read::Unreadable;
    }
    return Read::Ok;
}

std::string toText(const Json::Value& values) {
    Json::StreamWriterBuilder b;
    b["indentation"] = " ";
    b["emitUTF8"] = true;  // bytes go out as they came in, valid UTF-8 or not
    return Json::writeString(b, values) + "\n";
}

// The N of "<name>.damaged-N", or 0.
long damagedNumber(const std::string& entry, const std::string& prefix) {
    // With the prefix "settings.json.damaged-", the entry "settings.json.damaged-12" gives 12,
    // while a bare prefix or "settings.json.damaged-3x" gives 0.
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return 0;
    long n = 0;
    for (size_t i = prefix.size(); i < entry.size(); ++i) {
        // The bound is tested before another digit is added, so n stays at or below 1000000009 and
        // fits even a 32-bit long.
        if (entry[i] < '0' || entry[i] > '9' || n > 100000000) return 0;
        n = n * 10 + (entry[i] - '0');
    }
    return n;
}

}  // namespace

Settings& Settings::shared() {
    static Settings* s = [] {
        auto* made = new Settings;
        // Never destroyed, so the end of the process waits for its writes here.
        std::atexit([] { shared().stopWriter(); });
        return made;
    }();
    return *s;
}

// Tests path_, not the parameter, which has been moved from by then. This relies on path_ being
// declared before fixedPath_.
Settings::Settings(std::string path) : path_(std::move(path)), fixedPath_(!path_.empty()) {}

Settings::~Settings() {
    // A std::thread that is still joinable when destroyed ends the process, so the writer has to
    // be joined first.
    stopWriter();
}

void Settings::setPath(std::string path) {
    waitForWrites();  // what was asked goes to the old file
    std::lock_guard lock(mutex_);
    path_ = std::move(path);
    fixedPath_ = !path_.empty();
    loaded_ = false;
    blocked_ = false;
    values_ = Json::Value(Json::objectValue);
}

std::string Settings::path() {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return path_;
}

void Settings::ensureLoaded() {
    if (loaded_) return;
    if (!fixedPath_) {
        const std::string& dir = Files::shared().writableDir();
        if (dir.empty()) logWarning("settings: no writable directory set; using ./%s", kFileName);
        // Joined without a separator, so the directory must bring its own trailing slash.
        path_ = dir + kFileName;
    }
    // Set whatever load() finds, so a missing or damaged file is not read again on every access.
    loaded_ = true;
    load();
}

void Settings::load() {
    // Emptied first, so each early return below leaves a valid empty object and the getters answer
    // with their fallbacks.
    values_ = Json::Value(Json::objectValue);
    blocked_ = false;
    removeStaleTemps(path_);
    std::string text, error;
    switch (readFile(path_, text, error)) {
        case Read::Missing:
            return;
        case Read::Unreadable:
            // The child's brushes may all be in it: leave it be, say so once.
            blocked_ = true;
            blockedWhy_ = error;
            logWarning(
                "settings: %s cannot be read (%s); it is left as it is and nothing is written "
                "over it while it cannot be read; playing on with the defaults",
                path_.c_str(), error.c_str());
            return;
        case Read::Damaged:
            moveAside(error);
            return;
        case Read::Ok:
            break;
    }
    Json::Value root;
    // Text after the value counts as damage: {"a":1} followed by x is moved aside rather than half
    // accepted.
    if (!json::parse(text, root, &error, {.comments = true, .trailingText = false})) {
        moveAside("not JSON: " + error);
        return;
    }
    if (!root.isObject()) {
        moveAside("not a JSON object");
        return;
    }
    values_ = std::move(root);
}

// Tries the file again on each flush while blocked. Any outcome but Unreadable lifts the block; if
// the file is missing or damaged, this run's values stay as they are.
bool Settings::stillBlocked() {
    std::string text, error;
    Read r = readFile(path_, text, error);
    if (r == Read::Unreadable) return true;
    blocked_ = false;
    Json::Value root;
    if (r == Read::Damaged) {
        moveAside(error);
    } else if (r == Read::Ok) {
        if (!json::parse(text, root, &error, {.comments = true, .trailingText = false})) {
            moveAside("not JSON: " + error);
        } else if (!root.isObject()) {
            moveAside("not a JSON object");
        } else {
            // What the file held, with what this run set on top.
            for (const std::string& key : values_.getMemberNames()) root[key] = values_[key];
            values_ = std::move(root);
        }
    }
    log("settings: %s can be read again; its values are kept with this run's", path_.c_str());
    return false;
}

void Settings::moveAside(const std::string& why) {
    // Numbered past the newest copy, so the newest few can be told and kept.
    fs::path file(path_);
    fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string prefix = file.filename().string() + ".damaged-";
    std::vector<long> copies;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (long n = damagedNumber(it->path().filename().string(), prefix)) copies.push_back(n);
    // One past the highest number, not the count: copies 2, 3 and 4 make the next one 5, so a
    // higher number is a newer copy.
    long next = copies.empty() ? 1 : *std::max_element(copies.begin(), copies.end()) + 1;
    std::string aside = path_ + ".damaged-" + std::to_string(next);
    fs::rename(path_, aside, ec);
    if (ec) {
        logWarning(
            "settings: %s is unusable (%s) and could not be moved aside: %s; starting from "
            "defaults",
            path_.c_str(), why.c_str(), ec.message().c_str());
        return;
    }
    logWarning("settings: %s is unusable (%s); moved to %s, starting from defaults", path_.c_str(),
               why.c_str(), aside.c_str());
    for (long n : copies) {
        // With next at 5 and three kept, copies up to 2 are removed and 3, 4 and 5 remain.
        if (n > next - kDamagedKept) continue;
        std::error_code rm;
        fs::remove(path_ + ".damaged-" + std::to_string(n), rm);
    }
}

// The pointer leads into values_, so it holds only while mutex_ is held and the values stay
// unchanged. The getters copy the result out before unlocking.
const Json::Value* Settings::find(const std::string& key, const char* type) {
    ensureLoaded();
    const Json::Value* v = values_.find(key.data(), key.data() + key.size());
    // A float may also be read from a whole number, so 2 in the file serves as 2.0. The reverse is
    // refused: 2.0 does not serve as an int.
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
    // Wider numbers are also typed "int". 3000000000 gets the fallback here, where asInt() would
    // throw.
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

// Looks at the key alone, so it can be true for a value whose type makes a getter return its
// fallback.
bool Settings::contains(const std::string& key) {
    std::lock_guard lock(mutex_);
    ensureLoaded();
    return values_.isMember(key);
}

// Changes memory only; a flush takes it to the file. The event gets its own copy because the value
// is moved into the store.
void Settings::set(const std::string& key, Json::Value value) {
    if (key.empty()) {
        log("settings: refused a value without a key");
        return;
    }
    Json::Value f(Json::objectValue);
    f["key"] = key;
    f["value"] = value;
    {
        std::lock_guard lock(mutex_);
        ensureLoaded();
        values_[key] = std::move(value);
    }
    Trace::shared().record("setting", f);
}

void Settings::setBool(const std::string& key, bool value) {
    set(key, Json::Value(value));
}
void Settings::setInt(const std::string& key, int value) {
    set(key, Json::Value(value));
}

void Settings::setFloat(const std::string& key, float value) {
    // JSON has no notation for these values. Finite floats widen to double exactly, so they keep
    // their value.
    if (!std::isfinite(value)) {
        log("settings: refused a non-finite number for \"%s\"", key.c_str());
        return;
    }
    set(key, Json::Value(static_cast<double>(value)));
}

void Settings::setString(const std::string& key, const std::string& value) {
    set(key, Json::Value(value));
}

// Returns the generation to wait for. Counting starts at 1, which leaves 0 free to mean refused.
uint64_t Settings::ask(std::string* refusal) {
    std::unique_lock lock(mutex_);
    ensureLoaded();
    if (blocked_ && stillBlocked()) {
        *refusal = "cannot be read (" + blockedWhy_ + "); nothing is written over it";
        return 0;
    }
    std::string text = toText(values_), path = path_;
    // Handed over before the values can change again, so the newest text is
    // always the one waiting, whichever thread asked first.
    std::unique_lock w(writeMutex_);
    lock.unlock();
    // Replaces any text still waiting. Nothing is lost, as each text holds all the values, and
    // several quick flushes may end in one write.
    pendingText_ = std::move(text);
    pendingPath_ = std::move(path);
    hasPending_ = true;
    uint64_t generation = ++asked_;
    // Once stopping_ is set no new thread starts, and later flushes take the path at the end of
    // this method.
    if (!writer_.joinable() && !stopping_) {
        try {
            writer_ = std::thread(&Settings::writerLoop, this);
        } catch (const std::system_error& e) {
            logWarning("settings: no writer thread (%s); writing on the caller's", e.what());
        }
    }
    if (writer_.joinable()) {
        writeCv_.notify_all();
        return generation;
    }
    // No thread (the process is ending): write here, in order.
    std::string error;
    bool ok = writeFileAtomic(pendingPath_, pendingText_.data(), pendingText_.size(), &error);
    if (!ok) logWarning("settings: cannot write %s: %s", pendingPath_.c_str(), error.c_str());
    hasPending_ = false;
    written_ = generation;
    lastOk_ = ok;
    lastError_ = error;
    writeCv_.notify_all();
    return generation;
}

void Settings::writerLoop() {
    std::unique_lock w(writeMutex_);
    for (;;) {
        writeCv_.wait(w, [this] { return hasPending_ || stopping_; });
        if (!hasPending_) return;  // stopping, and everything asked is written
        std::string text = std::move(pendingText_), path = pendingPath_;
        // Taken under the same lock as the text. If flushes 5, 6 and 7 came in during write 4,
        // this is 7, and one write answers all three.
        uint64_t generation = asked_;
        hasPending_ = false;
        std::function<void()> hook = beforeWrite_;
        // Unlocked for the hook and the disk, so ask() can leave newer text meanwhile. That is why
        // written_ is later set from the saved generation and not from asked_.
        w.unlock();
        if (hook) hook();
        std::string error;
        bool ok = writeFileAtomic(path, text.data(), text.size(), &error);
        if (!ok) logWarning("settings: cannot write %s: %s", path.c_str(), error.c_str());
        w.lock();
        written_ = generation;
        lastOk_ = ok;
        lastError_ = error;
        writeCv_.notify_all();
    }
}

void Settings::stopWriter() {
    {
        std::lock_guard w(writeMutex_);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    writeCv_.notify_all();
    // A thread cannot join itself. After the first join the writer is no longer joinable, so a
    // second call passes through.
    if (writer_.joinable() && writer_.get_id() != std::this_thread::get_id()) writer_.join();
}

bool Settings::flush() {
    std::string error;
    uint64_t generation = ask(&error);
    bool ok = generation != 0;
    if (ok) {
        std::unique_lock w(writeMutex_);
        // At least, not equal: a merged write can jump past this generation.
        writeCv_.wait(w, [&] { return written_ >= generation; });
        ok = lastOk_;
        error = lastError_;
    }
    Json::Value f(Json::objectValue);
    if (!ok) f["error"] = error;
    Trace::shared().record("flush", f);
    return ok;
}

void Settings::flushLater() {
    std::string error;
    Json::Value f(Json::objectValue);
    // The event shows only a refusal, since the write's own result is not known yet.
    if (ask(&error) == 0) f["error"] = error;
    Trace::shared().record("flush", f);
}

bool Settings::waitForWrites() {
    std::unique_lock w(writeMutex_);
    // Refused flushes never raise asked_, so they neither hold this up nor change the result. A
    // store that has written nothing answers true.
    writeCv_.wait(w, [this] { return written_ >= asked_; });
    return lastOk_;
}

void Settings::setBeforeWrite(std::function<void()> hook) {
    std::lock_guard w(writeMutex_);
    beforeWrite_ = std::move(hook);
}

void Settings::reload() {
    // Lets flushed values reach the file before it is read again; values set but not flushed are
    // dropped.
    waitForWrites();
    std::lock_guard lock(mutex_);
    loaded_ = false;
    ensureLoaded();
}

void Settings::reset() {
    // A write still under way could otherwise put the file back after its removal.
    waitForWrites();
    std::lock_guard lock(mutex_);
    // Makes sure path_ has been chosen before the file is removed.
    ensureLoaded();
    std::error_code ec;
    fs::remove(path_, ec);
    values_ = Json::Value(Json::objectValue);
    loaded_ = false;
    blocked_ = false;
}

}  // namespace eng
