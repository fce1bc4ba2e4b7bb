// The storybook program, run headless as a child process: scripts, shots,
// dumps, the trace, bad lines and the interactive mode; and its command line.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "desktop/LogOutput.h"
#include "desktop/Options.h"
#include "engine/assets/Image.h"
#include "host/ScriptRunner.h"
#include "tests/desktop/Child.h"

namespace fs = std::filesystem;
using namespace eng::desktop;
using namespace eng::host;

namespace {

// A failed parse is recorded without ending the test, because gtest's ASSERT macros cannot be used
// in a function that returns a value. The caller then goes on with whatever the reader left in the
// value.
Json::Value parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::istringstream in(text);
    EXPECT_TRUE(Json::parseFromStream(b, in, &v, &errors)) << errors << " in " << text;
    return v;
}

// Searches depth first, a node before its children, so the first match in that order wins when a
// tag occurs twice. The result points into the tree passed in and is good only while that tree
// lives unchanged.
const Json::Value* findTag(const Json::Value& node, int tag) {
    // A missing member reads as null, and null as an int is 0, so without the isMember test a
    // search for tag 0 would match nodes that have no tag.
    if (node.isMember("tag") && node["tag"].asInt() == tag) return &node;
    for (const auto& c : node["children"])
        if (const Json::Value* f = findTag(c, tag)) return f;
    return nullptr;
}

// Gives each test its own folder for the script, the shots and the data, and builds the command
// line that the child processes share.
class Program : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("storybook-desktop-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Process ids are reused, so a folder left by an earlier run that never reached TearDown
        // may still be here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The script is a file's path, or "-" to feed commands through the child's input. Tests append
    // further options to the result or look up "--data" and replace the string after it, so each
    // value must stay directly behind its option.
    std::vector<std::string> args(const std::string& script) {
        return {STORYBOOK_BIN,
                "--headless",
                "--demo",
                "--script",
                script,
                "--shots",
                (dir / "shots").string(),
                "--data",
                (dir / "data").string(),
                "--seed",
                "7"};
    }
    // The temporary stream is closed at the end of its statement, so the text is on disk before a
    // child reads it. Each call overwrites the same script.txt, so a child must be done with it
    // before the next call.
    std::string scriptFile(const std::string& text) {
        fs::path p = dir / "script.txt";
        std::ofstream(p) << text;
        return p.string();
    }

    fs::path dir;
};

// The demo's tags (desktop/Demo.h).
constexpr int kCounter = 21, kFollower = 12;

}  // namespace

TEST_F(Program, PlaysAScriptIntoShotsDumpsAndATrace) {
    std::string script = scriptFile(
        "# the demo: press its button once\n"
        "wait 0.5\n"
        "\n"
        "tap 512 120\n"
        "wait 0.25\n"
        "shot tapped\n"
        "dump tree\n"
        "dump -\n"
        "quit\n"
        "jump\n");  // after quit: never read
    std::vector<std::string> a = args(script);
    a.insert(a.end(), {"--trace", (dir / "trace.jsonl").string()});
    Child c(a);
    ASSERT_TRUE(c.started());
    ASSERT_EQ(c.finish(), 0) << c.err();

    int w = 0, h = 0;
    std::vector<uint8_t> px;
    ASSERT_TRUE(
        eng::image::decodeFile((dir / "shots" / "tapped.png").string(), &w, &h, &px, false));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // The blue follower stays at (512, 560): the tap went to the button, not the layer.
    const uint8_t* p = &px[(size_t(768 - 1 - 560) * 1024 + 512) * 4];
    // Scene y counts up from the bottom and image rows count down from the top, so y 560 is row
    // 768 - 1 - 560 = 207. With four bytes a pixel, p[0] is red and p[2] is blue, and the limits
    // leave room around the exact colour.
    EXPECT_LT(p[0], 90);
    EXPECT_GT(p[2], 180);

    std::ifstream dumpFile(dir / "shots" / "tree.json");
    std::stringstream text;
    text << dumpFile.rdbuf();
    Json::Value tree = parse(text.str());
    EXPECT_EQ(tree["layer"].asString(), "DemoLayer");
    EXPECT_EQ(tree["type"].asString(), "Scene");
    const Json::Value* counter = findTag(tree, kCounter);
    ASSERT_TRUE(counter);
    EXPECT_EQ((*counter)["type"].asString(), "Label");
    // The label's text shows that the tap reached the button, and reached it once.
    EXPECT_EQ((*counter)["text"].asString(), "presses: 1");
    const Json::Value* follower = findTag(tree, kFollower);
    ASSERT_TRUE(follower);
    // Only the presence of these keys is checked here, so the follower's other values may change
    // without breaking the test.
    for (const char* key : {"z", "position", "anchor", "size", "scaleX", "scaleY", "rotation",
                            "visible", "opacity", "children"})
        EXPECT_TRUE(follower->isMember(key)) << key;
    EXPECT_EQ((*follower)["position"][1].asInt(), 560);

    // "dump -" printed the same tree on one line.
    std::string out = c.out();
    // A script read from a file prints no "ok" answers, so the dump's single line is all that
    // standard output holds. Any extra print in the program fails this count.
    ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    // The script has no wait between its two dumps, so both describe the same moment and can be
    // compared whole.
    EXPECT_EQ(parse(out), tree);

    std::ifstream trace(dir / "trace.jsonl");
    std::vector<Json::Value> events;
    // Each line goes through parse on its own, so a line that is not complete JSON fails the test
    // even if no later check looks at it.
    for (std::string line; std::getline(trace, line);) events.push_back(parse(line));
    auto scene = std::find_if(events.begin(), events.end(),
                              [](const Json::Value& e) { return e["ev"] == "scene"; });
    // This has to be an ASSERT, since the next line dereferences the iterator.
    ASSERT_NE(scene, events.end());
    EXPECT_EQ((*scene)["layer"].asString(), "DemoLayer");
    // Engine log lines must arrive in the trace as "log" events, and one that mentions this font
    // serves as the sample.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const Json::Value& e) {
        return e["ev"] == "log" &&
               e["text"].asString().find("ArialRoundedMTBold") != std::string::npos;
    }));
    for (const auto& e : events) EXPECT_TRUE(e.isMember("t")) << e.toStyledString();
}

TEST_F(Program, BadLinesStopTheRunAndNameTheirLine) {
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait 0.1\njump 3 4\nshot never\n", "line 2: unknown command 'jump'"},
        {"tap a 4\n", "line 1: 'a' is not a number"},
        {"tap 1\n", "line 1: usage: tap X Y"},
        {"# waiting\n\nwait -1\n", "line 3: seconds must be 0..3600, not -1"},
        {"wait 1e9\n", "line 1: seconds must be 0..3600"},
        {"up 1 2\n", "line 1: up without a touch down"},
        {"down 1 2\ndown 1 2\n", "line 2: a touch is already down"},
        {"back now\n", "line 1: back takes no arguments"},
        {"tap nan 3\n", "line 1: 'nan' is not a number"},
        {"step 0\n", "line 1: step takes 0 < S <= 1 seconds and a whole N >= 1"},
        {"step 0.02 2.5\n", "line 1: step takes"},
        {"step 2\n", "line 1: step takes"},
        {"step\n", "line 1: usage: step S [N]"},
        {"open\n", "line 1: usage: open NAME"},
        {"background now\n", "line 1: background takes no arguments"},
    };
    for (const Case& k : cases) {
        Child c(args(scriptFile(k.script)));
        EXPECT_NE(c.finish(), 0) << k.script;
        EXPECT_NE(c.err().find(k.message), std::string::npos) << k.script << " gave:\n" << c.err();
    }
    EXPECT_FALSE(fs::exists(dir / "shots" / "never.png"));

    Child missing(args((dir / "no-such-script.txt").string()));
    EXPECT_NE(missing.finish(), 0);
    EXPECT_NE(missing.err().find("cannot read the script"), std::string::npos);
}

// A script's error is said once, with --verbose as without.
TEST_F(Program, AScriptsErrorIsPrintedOnce) {
    for (bool verbose : {false, true}) {
        std::vector<std::string> a = args(scriptFile("wait 0.1\njump 3 4\n"));
        if (verbose) a.push_back("--verbose");
        Child c(a);
        EXPECT_EQ(c.finish(), 1);
        const std::string error = "line 2: unknown command 'jump'";
        // The second search starts one character after the first hit, so it finds only a further
        // copy of the message.
        size_t first = c.err().find(error);
        ASSERT_NE(first, std::string::npos) << c.err();
        EXPECT_EQ(c.err().find(error, first + 1), std::string::npos) << verbose << c.err();
    }
}

TEST_F(Program, AFolderForAScriptOrAnUnusableDataFolderFailsTheRun) {
    // The test's own folder is passed as the script: the path exists, so the message must differ
    // from the one for a missing file.
    Child folder(args(dir.string()));
    EXPECT_NE(folder.finish(), 0);
    EXPECT_NE(folder.err().find("is a folder, not a file"), std::string::npos) << folder.err();

    // A data folder that cannot be one: a plain file stands where it should be.
    std::ofstream(dir / "occupied") << "x";
    // The first path is the plain file itself. The second lies below it, so creating the folder
    // fails at its parent.
    for (fs::path data : {dir / "occupied", dir / "occupied" / "below"}) {
        std::vector<std::string> a = args(scriptFile("wait 0.1\n"));
        // The value is replaced in place, so the command line still holds a single --data.
        auto at = std::find(a.begin(), a.end(), "--data");
        ASSERT_NE(at, a.end());
        *(at + 1) = data.string();
        Child c(a);
        EXPECT_NE(c.finish(), 0) << data;
        EXPECT_NE(c.err().find("the data folder"), std::string::npos) << c.err();
    }
}

TEST_F(Program, InteractiveScriptAnswersEveryCommandAsItIsCarriedOut) {
    Child c(args("-"));
    ASSERT_TRUE(c.started());
    std::string line;
    // Sends one command and waits for one line, keeping both sides in step. It suits only commands
    // that are answered: after an unanswered one, each later reply would be taken for the wrong
    // command. The reply is returned as a copy, so the next call can reuse the buffer.
    auto ask = [&](const std::string& command) {
        EXPECT_TRUE(c.write(command + "\n"));
        EXPECT_TRUE(c.readLine(&line)) << "no answer to " << command << "; stderr:\n" << c.err();
        return line;
    };
    EXPECT_EQ(ask("wait 0.2"), "ok");
    // Sent without reading, because no answer comes. If one did, the next ask would get it and its
    // parse would fail.
    EXPECT_TRUE(c.write("# a comment and a blank line get no answer\n\n"));
    Json::Value before = parse(ask("dump -"));
    EXPECT_EQ(findTag(before, kCounter)->get("text", "").asString(), "presses: 0");
    EXPECT_EQ(ask("tap 512 120"), "ok");
    EXPECT_EQ(ask("drag 100 300 400 300 0.2"), "ok");
    EXPECT_EQ(ask("shot live"), "ok");
    Json::Value after = parse(ask("dump -"));
    // Still 1 after the drag, so only the tap counted as a press.
    EXPECT_EQ(findTag(after, kCounter)->get("text", "").asString(), "presses: 1");
    EXPECT_TRUE(fs::exists(dir / "shots" / "live.png"));
    // The comment and the blank line count too: wait is 1, they are 2 and 3, dump 4, tap 5, drag
    // 6, shot 7, dump 8, and so fly is 9.
    EXPECT_EQ(ask("fly 1 2"), "error: line 9: unknown command 'fly'");
    EXPECT_NE(c.finish(), 0);
}

TEST_F(Program, QuitAndEndOfInputEndCleanly) {
    // The second input has no quit, so the end of the input alone must also give status 0.
    for (const char* input : {"wait 0.1\nquit\n", "wait 0.1\n"}) {
        Child c(args("-"));
        c.write(input);
        std::string line;
        EXPECT_TRUE(c.readLine(&line));
        EXPECT_EQ(line, "ok");
        EXPECT_EQ(c.finish(), 0) << c.err();
    }
}

// ---- the command line

TEST(Options, HelpListsEveryOptionWithItsDefault) {
    Child c({STORYBOOK_BIN, "--help"});
    ASSERT_EQ(c.finish(), 0);
    std::string help = c.out();
    for (const char* o :
         {"--headless",     "--script FILE", "--shots DIR",  "--trace FILE", "--seed N",
          "--data DIR",     "--assets DIR",  "--size WxH",   "--frames N",   "--open NAME",
          "--list-screens", "--record FILE", "--fullscreen", "step S [N]",   "--stretch",
          "--verbose",      "open NAME",     "background",   "F11",          "--help"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
    // The expected path comes from the same function at run time, so the test holds wherever the
    // assets are.
    EXPECT_NE(help.find(defaultAssetDir()), std::string::npos);
    EXPECT_NE(help.find("local/share/storybook"), std::string::npos);
}

// 4294967295 is the largest value of 32 bits and passes, while one more is refused. The 20-digit
// seed does not fit in 64 bits either, so it also catches a parser that overflows before its range
// check. As WxH, 0x10 would be a width of 0.
TEST(Options, ParseGoodAndBadCommandLines) {
    struct Case {
        std::vector<const char*> argv;
        bool ok;
        const char* error;
    } cases[] = {
        {{"--headless", "--script", "-", "--seed=42", "--size", "800x600"}, true, ""},
        {{"--frames", "3", "--data", "/tmp/x", "--assets=/tmp/a"}, true, ""},
        {{"--jump"}, false, "unknown option '--jump'"},
        {{"--seed", "-1"}, false, "bad value '-1' for --seed N"},
        {{"--seed", "4294967296"}, false, "bad value"},
        {{"--seed", "4294967295"}, true, ""},
        {{"--seed", "99999999999999999999"}, false, "bad value"},
        {{"--size", "800"}, false, "bad value '800' for --size WxH"},
        {{"--size", "0x10"}, false, "bad value"},
        {{"--script"}, false, "--script needs FILE"},
        {{"--script", "x.txt"}, false, "--script needs --headless"},
        {{"--headless=yes"}, false, "--headless takes no value"},
        {{"--open", "OVCanvasScene", "--record", "r.txt", "--fullscreen"}, true, ""},
        {{"--open"}, false, "--open needs NAME"},
        {{"--demo", "--open", "OVCanvasScene"}, false, "not the demo's"},
    };
    for (const Case& c : cases) {
        // The parser gets a full argv, so a program name must stand in front of the options.
        std::vector<const char*> argv = {"storybook"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        Options o;
        std::string error;
        bool ok = parseOptions(int(argv.size()), argv.data(), &o, &error);
        EXPECT_EQ(ok, c.ok) << error;
        // The error text is compared for refused command lines only; the empty string in the good
        // cases is never looked at.
        if (!c.ok) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    Options o;
    std::string error;
    const char* argv[] = {"storybook", "--headless", "--script", "-",
                          "--seed=42", "--size",     "800x600"};
    ASSERT_TRUE(parseOptions(7, argv, &o, &error));
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.script, "-");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 600);
    const char* largest[] = {"storybook", "--seed", "4294967295"};
    // The same Options object is parsed into again, so it may still hold values from the first
    // command line; only the seed is checked.
    ASSERT_TRUE(parseOptions(3, largest, &o, &error));
    EXPECT_EQ(o.seed, 4294967295u);
}

// Only the part after the last slash or backslash survives, a space becomes an underscore, and a
// name that starts with a dot gets an underscore in front. "/" leaves nothing after the slash and
// becomes "_", so a shot always has a name.
TEST(Options, ShotNamesStayInTheShotsFolder) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"home", "home"},
                 {"../../etc/passwd", "passwd"},
                 {"a b", "a_b"},
                 {".hidden", "_.hidden"},
                 {"dir\\x.png", "x.png"},
                 {"..", "_.."},
                 {"/", "_"}};
    for (const Case& c : cases) EXPECT_EQ(safeFileName(c.in), c.out) << c.in;
}

// The log file in the data folder: a repeated line once, with its count at the
// end; never much over its size, however much is said; the run before kept.
TEST(LogFile, SaysARepeatedLineOnceAndStaysShort) {
    fs::path dir = fs::temp_directory_path() / ("storybook-logfile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    {
        // The inner block matters: the repeat count is written when the LogOutput is destroyed, so
        // the file may be read only after the brace.
        LogOutput out;
        out.open(dir.string(), false);
        for (int i = 0; i < 5; ++i) eng::log("files: missing asset \"x.png\"");
        eng::log("once");
    }
    const std::string first = slurp(dir / LogOutput::kFileName);
    // The repeated line appears where it first came, ahead of "once", and its total of 5 follows
    // at the end.
    EXPECT_EQ(first,
              "files: missing asset \"x.png\"\nonce\n(5 times in all) files: missing asset "
              "\"x.png\"\n");
    {
        LogOutput out;
        out.open(dir.string(), false);
        // Each line has its own number, so folding repeats cannot shorten the log. At 35 to 39
        // bytes a line, this comes to about 1.5 million bytes.
        for (int i = 0; i < 40000; ++i) eng::log("line %d of a run that says too much", i);
    }
    std::string full = slurp(dir / LogOutput::kFileName);
    // The 200 bytes above the limit leave room for closing text such as the notice that the log is
    // full.
    EXPECT_LE(full.size(), size_t(LogOutput::kMaxBytes) + 200);
    EXPECT_NE(full.find("the log is full"), std::string::npos);
    // The second run must keep the first run's log, unchanged, under the name with ".1" added.
    EXPECT_EQ(slurp(dir / (std::string(LogOutput::kFileName) + ".1")), first);
    fs::remove_all(dir);
}
