/*
 * Splits the program's log between a file in the data folder and stderr, writing a repeated line
 * once and counting the rest. open() installs a listener that feeds line(), which decides under
 * the mutex where each text goes. close() removes the listener, reports the repeat counts from
 * seen_ and turns the logger's own echo back on.
 */
#include "desktop/LogOutput.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace eng::desktop {

namespace fs = std::filesystem;

bool LogOutput::open(const std::string& dataDir, bool verbose) {
    close();
    verbose_ = verbose;
    std::error_code ec;
    fs::path folder = dataDir.empty() ? fs::path(".") : fs::path(dataDir);
    fs::create_directories(folder, ec);
    fs::path path = folder / kFileName;
    // On a first run there is nothing to rename; the failure lands in `ec` and is ignored.
    fs::rename(path, folder / (std::string(kFileName) + ".1"), ec);  // the run before
    file_ = std::fopen(path.c_str(), "w");
    fileBytes_ = 0;
    fileFull_ = false;
    logging::setEcho(false);
    listener_ = logging::addLevelListener(
        [this](LogLevel level, const std::string& text) { line(level, text); });
    return file_ != nullptr;
}

void LogOutput::close() {
    // A zero listener_ means not open, so the destructor does nothing after an explicit close().
    if (!listener_) return;
    logging::removeListener(listener_);
    listener_ = 0;
    std::lock_guard lock(mutex_);
    std::vector<std::pair<size_t, const std::string*>> repeated;
    for (const auto& [text, seen] : seen_)
        if (seen.count > 1) repeated.emplace_back(seen.order, &text);
    // Sorts by first appearance; `order` differs for each text, so the pointers never decide.
    std::sort(repeated.begin(), repeated.end());
    for (const auto& [order, text] : repeated) {
        const Seen& seen = seen_[*text];
        std::string said = "(" + std::to_string(seen.count) + " times in all) " + *text;
        if (seen.shown && !verbose_) std::fprintf(stderr, "storybook: %s\n", said.c_str());
        if (file_) put(file_, said, &fileBytes_);
    }
    seen_.clear();
    if (file_) std::fclose(file_);
    file_ = nullptr;
    logging::setEcho(true);
}

void LogOutput::put(std::FILE* to, const std::string& text, long* bytes) {
    std::fputs(text.c_str(), to);
    std::fputc('\n', to);
    std::fflush(to);  // a run that crashes keeps its last words
    *bytes += long(text.size()) + 1;
}

void LogOutput::line(LogLevel level, const std::string& text) {
    std::lock_guard lock(mutex_);
    const bool forTerminal = verbose_ || level != LogLevel::Info;
    Seen* seen = nullptr;
    if (auto it = seen_.find(text); it != seen_.end())
        seen = &it->second;
    else if (seen_.size() < kMaxDistinct)
        (seen = &seen_[text])->order = seen_.size();
    // The count rises even for lines that are not written: the third arrival leaves it at 3. Once
    // the table is full, new texts have no entry and count as first-time lines at each arrival.
    const bool again = seen && seen->count++ > 0;
    if (forTerminal && (verbose_ || !again)) {
        std::fprintf(stderr, "%s\n", text.c_str());
        if (seen) seen->shown = true;
    }
    if (!file_ || again || fileFull_) return;
    // The 1 is the newline put() adds. The notice itself may pass the limit, and close() still
    // appends its counts.
    if (fileBytes_ + long(text.size()) + 1 > kMaxBytes) {
        fileFull_ = true;
        put(file_, "storybook: the log is full; the rest of this run is not kept here",
            &fileBytes_);
        return;
    }
    put(file_, text, &fileBytes_);
}

}  // namespace eng::desktop
