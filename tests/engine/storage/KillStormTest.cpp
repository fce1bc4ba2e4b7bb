// A writer killed at random moments never leaves a store that fails to load or
// holds a mix of two flushes.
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
void writeForever(const std::string& path, int from) {
    eng::logging::setEcho(false);
    Settings s(path);
    for (int n = from + 1;; ++n) {
        s.setInt("counter", n);
        s.setString("payload", std::string(2000 + n % 97, char('a' + n % 26)) + std::to_string(n));
        s.flush();
    }
}

TEST_F(KillStormTest, FileAlwaysHoldsTheOldOrANewerValue) {
    std::mt19937 rng(12345);
    const std::string path = file();
    int last = 0;
    int advanced = 0;
    int interrupted = 0;
    const int rounds = 300;
    for (int round = 0; round < rounds; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            writeForever(path, last);
            ::_exit(0);
        }
        ::usleep(std::uniform_int_distribution<int>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        interrupted += entries().size() > 1;  // a temp file: killed mid-flush

        Settings s(path);
        int n = s.getInt("counter", 0);
        ASSERT_GE(n, last) << "round " << round;
        std::string payload = s.getString("payload", "");
        if (n > 0) {
            ASSERT_EQ(payload, std::string(2000 + n % 97, char('a' + n % 26)) + std::to_string(n));
        }
        advanced += n > last;
        last = n;
    }
    EXPECT_TRUE(logs_.empty()) << logs_.front();
    // The storm did hit flushes in progress, not just the time between them.
    EXPECT_GT(advanced, rounds / 4);
    EXPECT_GT(interrupted, 0);
    // Temp files of killed writers are cleared by the next load.
    Settings(path).contains("counter");
    EXPECT_EQ(entries(), (std::vector<std::string>{"settings.json"}));
}

}  // namespace
