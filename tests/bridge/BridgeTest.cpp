// Runs a real JVM that loads the probe library; the library calls the stand-in
// Java side with the app's classes, names and signatures, and both sides
// report what happened.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
    int status = -1;
    std::string output;  // stdout and stderr together
};

// Runs `argv` with extra environment entries; kills it after `limit`.
ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
                  std::chrono::seconds limit) {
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

std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

TEST(BridgeTest, JvmRoundTripWithTheAppsSignatures) {
    std::vector<std::string> env;
    std::string preload = BRIDGE_PRELOAD;
    if (!preload.empty()) {
        // The JVM's own signal use and its allocations at exit are not ours to judge.
        env.push_back("LD_PRELOAD=" + preload);
        env.push_back("ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1");
    }
    ChildRun run = runChild({BRIDGE_JAVA, "-Xcheck:jni", "-Xss4m", "-cp", BRIDGE_HOST_CLASSES,
                             "bridgehost.Main", BRIDGE_APP_CLASSES, BRIDGE_LIBRARY},
                            env, std::chrono::seconds(120));
    SCOPED_TRACE(run.output);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos);

    EXPECT_EQ(linesStarting(run.output, "call "),
              (std::vector<std::string>{
                  "PlayVedio found=1 called=1 value=0",
                  "ColoseAPPDialog found=1 called=1 value=0",
                  "toNetWeixing found=1 called=1 value=0",
                  "UpdateMediaImages found=1 called=1 value=0",
                  "UpdateMediaImages-empty found=1 called=1 value=0",
                  "downApp found=1 called=1 value=0",
                  "isNetWork found=1 called=1 value=1",
                  "isAppInstalled-yes found=1 called=1 value=1",
                  "isAppInstalled-no found=1 called=1 value=0",
                  "Umeng found=1 called=1 value=0",
                  "missing-name found=0 called=0 value=0",
                  "missing-sig found=0 called=0 value=0",
                  "missing-class found=0 called=0 value=0",
                  "missing-package found=0 called=0 value=0",
                  "bad-sig found=0 called=0 value=0",
                  "boom found=1 called=0 value=0",
                  "after-boom found=1 called=1 value=1",
                  "thread found=1 called=1 value=0",
              }));
    EXPECT_EQ(linesStarting(run.output, "java "),
              (std::vector<std::string>{
                  "sendMSG_PlayVedio()",
                  "sendMSG_ColoseAPPDialog()",
                  "sendMSG_toNetWeixing()",
                  "sendMSG_UpdateMediaImages(\"/data/files/myPicture.png\")",
                  "sendMSG_UpdateMediaImages(\"\")",
                  "sendMSG_downApp(\"{\\u0022appname\\u0022:"
                  "\\u0022\\u5c0f\\u753b\\u5bb6\\ud83d\\ude00\\u0022,"
                  "\\u0022downurl\\u0022:\\u0022http://example.invalid/a.apk\\u0022,"
                  "\\u0022apppackage\\u0022:\\u0022com.example.app\\u0022}\")",
                  "isNetWork()",
                  "isAppInstalled(\"com.ovaleaf.installed\")",
                  "isAppInstalled(\"com.other\")",
                  "sendMSG_UmengAnalytics(\"ChooseStoryLayer\", 1)",
                  "isNetWork()",
                  "sendMSG_UmengAnalytics(\"from-thread\", 2) on another thread",
              }));
    EXPECT_EQ(linesStarting(run.output, "ticked "), std::vector<std::string>{"5000"});
    EXPECT_EQ(linesStarting(run.output, "ticks "), std::vector<std::string>{"5000"});
    // Missing methods are not the facility's to log; the exception and the bad signature are.
    auto logs = linesStarting(run.output, "log ");
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("\"(Z\" is not a method signature"), std::string::npos);
    EXPECT_EQ(logs[1],
              "java: com/ovaleaf/bridgetest/Probe.boom()V threw "
              "java.lang.IllegalStateException: boom from Java");
    EXPECT_EQ(linesStarting(run.output, "done").size(), 1u);
}

}  // namespace
