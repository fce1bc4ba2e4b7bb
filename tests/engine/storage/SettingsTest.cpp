#include "engine/storage/Settings.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/assets/Files.h"
#include "engine/trace/Trace.h"
#include "tests/engine/storage/StoreFixture.h"

using eng::Settings;
using eng::Trace;

namespace {

using SettingsTest = StoreFixture;

TEST_F(SettingsTest, ValuesSurviveAFlushAndReload) {
    // The explicit length keeps the embedded null and the `b` after it; 0xff and 0xfe are not
    // valid UTF-8, so the file format must carry raw bytes without loss.
    const std::string oddBytes("a\xff\xfe\0b", 5);
    const std::string big(1 << 20, 'x');
    {
        // This store ends with the block, so the reads further down have to be answered from the
        // file.
        Settings s(file());
        EXPECT_FALSE(s.getBool("keyA"));
        EXPECT_TRUE(s.getBool("adsisshow", true));
        EXPECT_EQ(s.getInt("n", -3), -3);
        EXPECT_EQ(s.getString("s", "dflt"), "dflt");
        s.setBool("keyA", true);
        // This is INT_MIN, spelled as a subtraction because 2147483648 does not fit an int
        // literal.
        s.setInt("n", -2147483647 - 1);
        s.setFloat("f", 0.1f);
        s.setString("zh", "中文 😀");
        s.setString("odd", oddBytes);
        s.setString("big", big);
        // An empty key is refused with a log line, and the flush still succeeds for the other
        // values.
        s.setString("", "no key");
        ASSERT_TRUE(s.flush());
    }
    Settings s(file());
    EXPECT_TRUE(s.getBool("keyA"));
    EXPECT_EQ(s.getInt("n"), -2147483647 - 1);
    EXPECT_EQ(s.getFloat("f"), 0.1f);
    EXPECT_EQ(s.getString("zh"), "中文 😀");
    EXPECT_EQ(s.getString("odd"), oddBytes);
    EXPECT_EQ(s.getString("big"), big);
    EXPECT_FALSE(s.contains(""));
    EXPECT_TRUE(logged("without a key"));
}

TEST_F(SettingsTest, UnflushedValuesAreGoneAfterReload) {
    Settings s(file());
    s.setInt("kept", 1);
    s.flush();
    s.setInt("kept", 2);
    s.setBool("lost", true);
    // Reloading drops the unflushed 2 and `lost`, and brings back the flushed 1.
    s.reload();
    EXPECT_EQ(s.getInt("kept"), 1);
    EXPECT_FALSE(s.contains("lost"));
    // A reset deletes the file as well as the values in memory, so the next read falls to its
    // default.
    s.reset();
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(s.getInt("kept", 9), 9);
}

// A key read as another type gives the default (logged) and keeps the stored value.
TEST_F(SettingsTest, WrongTypeReadsGiveTheDefault) {
    Settings s(file());
    s.setInt("count", 3);
    s.setString("name", "x");
    EXPECT_TRUE(s.getBool("count", true));
    EXPECT_EQ(s.getInt("name", 7), 7);
    EXPECT_EQ(s.getFloat("count"), 3.0f);  // an int is a fine float
    // A 3 converted to bool would also read as true, so this log line is what shows that the type
    // was refused.
    EXPECT_TRUE(logged("\"count\" holds a int, not a bool"));
    // JSON has no number for NaN or infinity, so neither value gets stored.
    s.setFloat("nan", NAN);
    s.setFloat("inf", INFINITY);
    EXPECT_FALSE(s.contains("nan"));
    EXPECT_FALSE(s.contains("inf"));
    EXPECT_EQ(s.getInt("count"), 3);

    // Hand-edited files can hold numbers past the int range.
    std::ofstream(file("edited.json")) << R"({"huge": 1e12, "list": [1, 2]})";
    Settings edited(file("edited.json"));
    // 1e12 is far above the int maximum of 2147483647, so the default comes back rather than a
    // cut-off number.
    EXPECT_EQ(edited.getInt("huge", 5), 5);
    EXPECT_EQ(edited.getString("list", "d"), "d");
    edited.setBool("more", true);
    edited.flush();
    // No getter used here can read the list, yet a flush has to write it back instead of dropping
    // it.
    EXPECT_NE(slurp(file("edited.json")).find("\"list\""), std::string::npos);
}

TEST_F(SettingsTest, TraceHasEverySetAndFlush) {
    // The trace is shared by the whole process, so events of earlier tests must go before the
    // exact count below.
    Trace::shared().clear();
    Settings s(file());
    s.setBool("keyM", true);
    s.setString("t", "v");
    s.flush();
    auto ev = Trace::shared().events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].ev, "setting");
    EXPECT_EQ(ev[0].str("key"), "keyM");
    EXPECT_EQ(ev[0].fields["value"], true);
    EXPECT_EQ(ev[1].str("value"), "v");
    EXPECT_EQ(ev[2].ev, "flush");
}

// Every kind of damaged file: logged, moved aside with its bytes intact, and the
// store starts empty and can be written again.
TEST_F(SettingsTest, DamagedFileIsMovedAsideAndStoreStartsFresh) {
    // The array and the bare string are valid JSON, but their root is not an object with keys. An
    // empty file counts as damaged too.
    const std::string cases[] = {
        "",
        "{\"keyA\": tr",
        "[true, false]",
        "\"just text\"",
        std::string("\0\x01\x02garbage\xff", 12),
        "{\"a\": 1} trailing",
        // Nested past the parser's limit: jsoncpp throws rather than reports.
        "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        // A new folder for each case keeps the number in the moved file's name at 1.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        logs_.clear();
        std::ofstream(file(), std::ios::binary) << bytes;

        Settings s(file());
        // The default must win even for the case cut off inside `"keyA": tr`: nothing is salvaged
        // from a damaged file.
        EXPECT_TRUE(s.getBool("keyA", true));
        EXPECT_TRUE(logged("moved to")) << (logs_.empty() ? "" : logs_[0]);
        EXPECT_EQ(entries(), (std::vector<std::string>{"settings.json.damaged-1"}));
        EXPECT_EQ(slurp(file("settings.json.damaged-1")), bytes);

        s.setBool("keyA", false);
        ASSERT_TRUE(s.flush());
        // Without this reload the false could come from memory instead of the newly written file.
        s.reload();
        EXPECT_FALSE(s.getBool("keyA", true));
    }
}

// A taken number is skipped, so the second damaged file becomes `damaged-2`. The short-lived
// stores call `contains` just to have the file loaded.
TEST_F(SettingsTest, SecondDamageKeepsTheFirstCopy) {
    std::ofstream(file()) << "bad one";
    Settings(file()).contains("x");
    std::ofstream(file()) << "bad two";
    Settings(file()).contains("x");
    EXPECT_EQ(slurp(file("settings.json.damaged-1")), "bad one");
    EXPECT_EQ(slurp(file("settings.json.damaged-2")), "bad two");
}

TEST_F(SettingsTest, UnreadablePathAndFailedFlushAreSurvived) {
    // The folder is moved aside like a damaged file, which frees the name for the flush below.
    std::filesystem::create_directories(file());  // a folder where the file should be
    Settings s(file());
    s.setInt("n", 4);
    EXPECT_TRUE(logged("moved to"));
    EXPECT_TRUE(s.flush());

    std::ofstream(file("plain")) << "x";
    Settings nowhere(file("plain") + "/settings.json");  // parent is a file
    nowhere.setInt("n", 5);
    EXPECT_FALSE(nowhere.flush());
    EXPECT_TRUE(logged("cannot write"));
    // A failed flush leaves the values in memory untouched.
    EXPECT_EQ(nowhere.getInt("n"), 5);
}

TEST_F(SettingsTest, DefaultPathIsInTheWritableDir) {
    eng::Files::shared().setWritableDir(dir_.string());
    Settings s;
    EXPECT_EQ(s.path(), file());
    s.setBool("firstTime", true);
    s.flush();
    EXPECT_TRUE(Settings(file()).getBool("firstTime"));
}

// Two threads flushing one store at once: every flush succeeds and the file is
// always whole (a shared temp name made them truncate and rename each other's).
TEST_F(SettingsTest, ConcurrentFlushesAllSucceedAndKeepTheFileWhole) {
    Settings s(file());
    s.setString("payload", std::string(20000, 'p'));
    std::atomic<int> failed{0};
    std::atomic<bool> stop{false};
    // Each thread sets its own key, but both flush the same store and so write the same file.
    auto flusher = [&](int id) {
        for (int n = 0; n < 150; ++n) {
            s.setInt("writer" + std::to_string(id), n);
            if (!s.flush()) ++failed;
        }
    };
    std::thread reader([&] {
        while (!stop) {
            std::string text = slurp(file());
            // Before the first flush there is no file and `slurp` gives an empty string. A
            // complete file ends in a newline, so another last byte means a partial write.
            if (!text.empty()) {
                EXPECT_EQ(text.back(), '\n') << "a flush was seen half-written";
            }
        }
    });
    std::thread a(flusher, 1), b(flusher, 2);
    a.join(), b.join();
    // Set after both writers are joined, so the reader watches during all of their flushes.
    stop = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    Settings again(file());
    // Each loop ends at n = 149. Both keys can only show it if no older snapshot replaced a newer
    // file at the end.
    EXPECT_EQ(again.getInt("writer1", -1), 149);
    EXPECT_EQ(again.getInt("writer2", -1), 149);
    EXPECT_EQ(entries(), (std::vector<std::string>{"settings.json"}));
}

// Temp files of writers that are gone are removed at load; a live writer's stay.
TEST_F(SettingsTest, LoadRemovesTheTempFilesOfDeadWritersOnly) {
    const std::string gone = std::to_string(INT_MAX - 1);  // beyond any pid in use
    const std::string live = std::to_string(::getpid());
    // A bare pid and a pid with a numeric suffix are both temp names. `.x` and `abc` do not fit
    // that form, so they stay, whether or not a process is running.
    for (const std::string& tail :
         {gone, gone + ".7", live + ".2", gone + ".x", std::string("abc")})
        std::ofstream(file("settings.json.tmp." + tail)) << "partial";
    Settings(file()).contains("x");
    std::vector<std::string> kept = {"settings.json.tmp." + gone + ".x",
                                     "settings.json.tmp." + live + ".2", "settings.json.tmp.abc"};
    // The order depends on this process's pid: 1200 sorts before 2147483646, but 300 sorts after
    // it.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries(), kept);
}

// A file that is there but cannot be read may hold every brush won: it is not
// moved, nothing is written over it while it stays unreadable (said once), and
// once it can be read its values come back under this run's.
TEST_F(SettingsTest, AnUnreadableFileIsLeftAloneAndNeverWrittenOver) {
    const std::string won = "{\"keyA\": true, \"keyM\": true}\n";
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;  // false: not possible here
        std::function<void(const std::string&)> mend;
    } cases[] = {
        {"no permission",
         [&](const std::string& p) {
             std::ofstream(p) << won;
             ::chmod(p.c_str(), 0);
             return ::access(p.c_str(), R_OK) != 0;  // root reads it all the same
         },
         [](const std::string& p) { ::chmod(p.c_str(), 0644); }},
        {"an I/O error",  // reading /proc/self/mem from its start fails with EIO
         [](const std::string& p) {
             std::filesystem::create_symlink("/proc/self/mem", p);
             return true;
         },
         [&](const std::string& p) {
             std::filesystem::remove(p);
             std::ofstream(p) << won;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        logs_.clear();
        if (!c.make(file())) continue;
        auto symlinked = std::filesystem::is_symlink(file());
        {
            Settings s(file());
            EXPECT_FALSE(s.getBool("keyA"));  // the defaults, in memory
            s.setBool("keyB", true);
            EXPECT_FALSE(s.flush());
            s.flushLater();
            EXPECT_FALSE(s.flush());
            EXPECT_EQ(entries(), std::vector<std::string>{"settings.json"});
            EXPECT_EQ(std::filesystem::is_symlink(file()), symlinked);
            EXPECT_TRUE(s.getBool("keyB"));
            EXPECT_EQ(std::count_if(logs_.begin(), logs_.end(),
                                    [](const std::string& l) {
                                        return l.find("cannot be read") != std::string::npos;
                                    }),
                      1)
                << (logs_.empty() ? "" : logs_[0]);
            EXPECT_FALSE(logged("moved to"));

            c.mend(file());
            EXPECT_TRUE(s.flush());
            EXPECT_TRUE(logged("can be read again"));
        }
        Settings next(file());
        for (const char* key : {"keyA", "keyM", "keyB"}) EXPECT_TRUE(next.getBool(key)) << key;
    }
}

TEST_F(SettingsTest, OnlyTheNewestDamagedCopiesAreKept) {
    const int rounds = Settings::kDamagedKept + 3;
    for (int n = 1; n <= rounds; ++n) {
        std::ofstream(file()) << "bad " << n;
        Settings(file()).contains("x");
    }
    std::vector<std::string> kept;
    for (int n = rounds - Settings::kDamagedKept + 1; n <= rounds; ++n) {
        kept.push_back("settings.json.damaged-" + std::to_string(n));
        EXPECT_EQ(slurp(file(kept.back())), "bad " + std::to_string(n));
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(entries(), kept);
}

// flushLater hands the values to the store's own thread and returns while the
// disk is still busy; the next flush, a wait and a reload see it written.
TEST_F(SettingsTest, FlushLaterReturnsBeforeTheWriteAndIsWaitedFor) {
    Settings s(file());
    std::mutex m;
    std::condition_variable cv;
    bool callerBack = false, sawCallerBack = false;
    std::thread::id writer;
    s.setBeforeWrite([&] {
        std::unique_lock lock(m);
        writer = std::this_thread::get_id();
        // A flushLater that wrote on its caller's thread would never get here first.
        sawCallerBack = cv.wait_for(lock, std::chrono::seconds(10), [&] { return callerBack; });
    });
    s.setInt("n", 1);
    Trace::shared().clear();
    s.flushLater();
    EXPECT_EQ(Trace::shared().count("flush"), 1u);
    {
        std::lock_guard lock(m);
        callerBack = true;
    }
    cv.notify_all();
    EXPECT_TRUE(s.waitForWrites());
    EXPECT_TRUE(sawCallerBack);
    EXPECT_NE(writer, std::this_thread::get_id());
    EXPECT_EQ(Settings(file()).getInt("n"), 1);

    s.setBeforeWrite(nullptr);
    s.setInt("n", 2);
    s.flushLater();
    s.reload();  // waits for the write, then reads what it wrote
    EXPECT_EQ(s.getInt("n"), 2);

    // A write that fails is known to whoever waits, and said in the log.
    std::ofstream(file("plain")) << "x";
    Settings nowhere(file("plain") + "/settings.json");
    nowhere.setInt("n", 3);
    nowhere.flushLater();
    EXPECT_FALSE(nowhere.waitForWrites());
    EXPECT_TRUE(logged("cannot write"));
}

}  // namespace
