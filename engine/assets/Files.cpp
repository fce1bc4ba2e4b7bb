#include "engine/assets/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
        logWarning("files: cannot make %s absolute: %s", dir.c_str(), ec.message().c_str());
        writable_ = dir;
    }
    if (!writable_.empty() && writable_.back() != '/') writable_ += '/';
    if (!writable_.empty()) fs::create_directories(writable_, ec);
    if (ec)
        logWarning("files: cannot create writable dir %s: %s", writable_.c_str(),
                   ec.message().c_str());
    // Whatever a killed writer of any of our files left there goes now.
    if (int n = writable_.empty() ? 0 : removeStaleTempsIn(writable_); n > 0)
        log("files: removed %d temp file(s) left by an earlier run in %s", n, writable_.c_str());
}

// The writable directory is tried last, so a file in a search path wins over a written one of the
// same name. Directories do not count as found.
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
        logWarning("files: cannot open %s", path.c_str());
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
    logWarning("files: missing asset \"%s\"", what.c_str());
}

void Files::resetMisses() {
    misses_ = 0;
    missed_.clear();
}

bool Files::write(const std::string& path, const void* data, size_t size) {
    std::string full = !path.empty() && path.front() == '/' ? path : writable_ + path;
    std::string error;
    bool ok = writeFileAtomic(full, data, size, &error);
    if (!ok) logWarning("files: cannot write %s: %s", full.c_str(), error.c_str());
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
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(tmp.c_str(), flags, 0644);
    // Only a process that had our pid before can have left this name: it is stale.
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0)
        fd = ::open(tmp.c_str(), flags, 0644);
    if (fd < 0) return fail("open");
    // Held until the temp is renamed or removed: how a cleaner tells a live
    // writer from a dead one whose pid has been given to another process.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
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
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = saved;
        return fail("rename");
    }
    ::close(fd);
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

// A writer locks its temp from the moment it is made until it is renamed, so
// a temp nobody holds is left over, unless it was made an instant ago (the
// writer not yet at its lock). Without the lock (an older writer's temp, or
// one we cannot open) a pid that is gone says it; a pid in use may have been
// given to another process since, so there the temp's age decides.
bool staleTemp(const fs::path& temp, int64_t pid) {
    int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return false;  // renamed meanwhile
    if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return false;  // its writer is at work
    }
    struct stat st {};
    bool aged = (fd >= 0 ? ::fstat(fd, &st) : ::lstat(temp.c_str(), &st)) == 0 &&
                std::abs(double(::time(nullptr) - st.st_mtime)) > kStaleTempSeconds;
    if (fd >= 0) ::close(fd);
    bool gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    return gone || aged;
}

// The stale temps in `dir` of the file named `only`, or of any file ("").
int removeTemps(const fs::path& dir, const std::string& only) {
    const size_t markSize = std::strlen(kTempMark);
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type;
        if (it->symlink_status(type).type() != fs::file_type::regular) continue;
        std::string name = it->path().filename().string();
        size_t mark = only.size();
        if (only.empty()) {
            mark = name.rfind(kTempMark);
            if (mark == std::string::npos || mark == 0) continue;
        } else if (name.size() <= mark + markSize || name.compare(0, mark, only) != 0 ||
                   name.compare(mark, markSize, kTempMark) != 0) {
            continue;
        }
        int64_t pid = tempOwner(name.c_str() + mark + markSize);
        if (pid == 0 || !staleTemp(it->path(), pid)) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}
}  // namespace

int removeStaleTemps(const std::string& path) {
    fs::path file(path);
    return removeTemps(file.has_parent_path() ? file.parent_path() : fs::path("."),
                       file.filename().string());
}

int removeStaleTempsIn(const std::string& dir) {
    return removeTemps(dir.empty() ? fs::path(".") : fs::path(dir), "");
}

}  // namespace eng
