// A writer killed at random moments never leaves a store that fails to load,
// goes back in time, or holds a mix of two flushes.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "engine/storage/Settings.h"
#include "tests/engine/storage/StoreFixture.h"

using eng::Settings;

namespace {

using KillStormTest = StoreFixture;

// The two keys are always written together, so a half-applied flush shows.
// One byte on `ready` after the first flush tells the parent the writer is going.
void writeForever(const std::string& path, int from, int ready) {
    eng::logging::setEcho(false);
    Settings s(path);
    for (int n = from + 1;; ++n) {
        s.setInt("counter", n);
        s.setString("payload", std::string(2000 + n % 97, char('a' + n % 26)) + std::to_string(n));
        s.flush();
        if (ready >= 0) {
            [[maybe_unused]] ssize_t w = ::write(ready, "x", 1);
            ::close(ready);
            ready = -1;
        }
    }
}

TEST_F(KillStormTest, FileAlwaysHoldsTheOldOrANewerValue) {
    std::mt19937 rng(12345);
    const std::string path = file();
    int last = 0;
    int interrupted = 0;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            writeForever(path, last, ready[1]);
            ::_exit(0);
        }
        ::close(ready[1]);
        // However slow the machine, the kill falls somewhere in the flushes that follow.
        char byte;
        pollfd p{ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 10000), 1);
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::usleep(std::uniform_int_distribution<int>(0, 2000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        interrupted += entries().size() > 1;  // a temp file: killed mid-flush

        Settings s(path);
        int n = s.getInt("counter", 0);
        ASSERT_GT(n, last) << "round " << round;
        std::string payload = s.getString("payload", "");
        if (n > 0) {
            ASSERT_EQ(payload, std::string(2000 + n % 97, char('a' + n % 26)) + std::to_string(n));
        }
        last = n;
    }
    EXPECT_TRUE(logs_.empty()) << logs_.front();
    // The storm did hit flushes in progress, not just the time between them.
    EXPECT_GT(interrupted, 0);
    // Temp files of killed writers are cleared by the next load.
    Settings(path).contains("counter");
    EXPECT_EQ(entries(), (std::vector<std::string>{"settings.json"}));
}

}  // namespace
