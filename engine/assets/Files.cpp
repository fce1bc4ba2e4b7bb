#include "engine/assets/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/trace/Trace.h"

namespace eng {

namespace fs = std::filesystem;

Files& Files::shared() {
    static Files f;
    return f;
}

void Files::setSearchPaths(std::vector<std::string> dirs) {
    search_ = std::move(dirs);
}

void Files::addSearchPath(const std::string& dir, bool front) {
    if (front)
        search_.insert(search_.begin(), dir);
    else
        search_.push_back(dir);
}

void Files::setWritableDir(const std::string& dir) {
    std::error_code ec;
    // Absolute, so that "folder + name" paths are never taken in the folder a second
    // time, and the Java side gets the full paths it needs.
    writable_ = dir.empty() ? dir : fs::absolute(dir, ec).lexically_normal().string();
    if (ec) {
        log("files: cannot make %s absolute: %s", dir.c_str(), ec.message().c_str());
        writable_ = dir;
    }
    if (!writable_.empty() && writable_.back() != '/') writable_ += '/';
    if (!writable_.empty()) fs::create_directories(writable_, ec);
    if (ec)
        log("files: cannot create writable dir %s: %s", writable_.c_str(), ec.message().c_str());
}

std::string Files::fullPath(const std::string& name) const {
    if (name.empty()) return "";
    std::error_code ec;
    if (name.front() == '/') return fs::is_regular_file(name, ec) ? name : "";
    for (const auto& dir : search_) {
        fs::path p = fs::path(dir) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    if (!writable_.empty()) {
        fs::path p = fs::path(writable_) / name;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return "";
}

bool Files::exists(const std::string& name) const {
    return !fullPath(name).empty();
}

std::optional<std::vector<uint8_t>> Files::read(const std::string& name) {
    std::string path = fullPath(name);
    if (path.empty()) {
        noteMiss(name);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("files: cannot open %s", path.c_str());
        noteMiss(name);
        return std::nullopt;
    }
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    return data;
}

std::optional<std::string> Files::readText(const std::string& name) {
    auto bytes = read(name);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void Files::noteMiss(const std::string& what) {
    ++misses_;
    missed_.push_back(what);
    log("files: missing asset \"%s\"", what.c_str());
}

void Files::resetMisses() {
    misses_ = 0;
    missed_.clear();
}

bool Files::write(const std::string& path, const void* data, size_t size) {
    std::string full = !path.empty() && path.front() == '/' ? path : writable_ + path;
    std::string error;
    bool ok = writeFileAtomic(full, data, size, &error);
    if (!ok) log("files: cannot write %s: %s", full.c_str(), error.c_str());
    Json::Value f(Json::objectValue);
    f["path"] = full;
    f["bytes"] = Json::UInt64(ok ? size : 0);
    if (!ok) f["error"] = error;
    Trace::shared().record("file", f);
    return ok;
}

bool writeFileAtomic(const std::string& path, const void* data, size_t size, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(path);
    // Unique per write, so two writers of one file never share a temp file.
    static std::atomic<unsigned> serial{0};
    std::string tmp = path + kTempMark + std::to_string(::getpid()) + "." +
                      std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("open");
    const char* p = static_cast<const char*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            errno = saved;
            return fail("write");
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("fsync");
    }
    ::close(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        errno = saved;
        return fail("rename");
    }
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {
// "<pid>" or "<pid>.<n>": the pid, or 0 when the text is neither. Read as 64
// bits: where long has 32, a number past its range would otherwise be cut to
// LONG_MAX and taken for a pid.
int64_t tempOwner(const char* text) {
    const char* end = text + std::strlen(text);
    int64_t pid = 0;
    auto [tail, ec] = std::from_chars(text, end, pid);
    if (ec != std::errc() || pid <= 0 || pid > INT_MAX) return 0;
    if (*tail == '.') {
        const char* digits = tail + 1;
        uint64_t n = 0;
        auto [after, nec] = std::from_chars(digits, end, n);
        if (nec == std::errc::invalid_argument) return 0;
        tail = after;
    }
    return *tail == '\0' ? pid : 0;
}
}  // namespace

int removeStaleTemps(const std::string& path) {
    fs::path file(path);
    fs::path dir = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string prefix = file.filename().string() + kTempMark;
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        int64_t pid = tempOwner(name.c_str() + prefix.size());
        if (pid == 0) continue;
        // A live writer (this process included) may still be using it.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

}  // namespace eng
