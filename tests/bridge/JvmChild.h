#pragma once
// A child process (here: a JVM) with its output collected, and the lines of
// that output that start with a given word.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace bridge {

struct ChildRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs `argv` with extra environment entries; kills it after `limit`.
inline ChildRun runChild(const std::vector<std::string>& argv,
                         const std::vector<std::string>& extraEnv, std::chrono::seconds limit) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> envStore = extraEnv;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    std::vector<char*> envp, args;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStore = argv;
    for (auto& a : argStore) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        run.output = "spawn failed";
        return run;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            run.output += "\n[killed: no exit in time]";
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        run.output.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    ::waitpid(pid, &run.status, 0);
    return run;
}

// The app's Java classes the JVM loads: as compiled, or as a release build's
// shrinking left them (BRIDGE_RELEASE_CLASSES, for the runs over ProGuard's output).
inline std::string appClasses() {
    const char* release = std::getenv("BRIDGE_RELEASE_CLASSES");
    return release && *release ? release : BRIDGE_APP_CLASSES;
}

inline std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

// Environment for a JVM that loads a sanitized library: the sanitizer runtime
// first in the process (`preload`, empty when not sanitized).
inline std::vector<std::string> jvmEnvironment(const std::string& preload) {
    if (preload.empty()) return {};
    // The JVM's own signal use and its allocations at exit are not ours to judge.
    return {"LD_PRELOAD=" + preload,
            "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"};
}

}  // namespace bridge
