// The storybook program playing the app headless: the intro movie's hand-over,
// the close dialog's answer, and the Java side's answers and reports.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/Image.h"
#include "tests/desktop/Child.h"

namespace fs = std::filesystem;

namespace {

// Runs the storybook program as a child process with a written script and judges it from outside.
// Each test gets its own folder for the script, the data and the trace. play() fills `out` and
// `err` and returns the exit status, then dumpedLayers() reads scene dumps from the output and
// trace() reads events from the trace file. Both describe an earlier run, so play() has to come
// first.
class AppProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name together keep tests that run side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() /
              ("storybook-app-" + std::to_string(::getpid()) + "-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A folder left by an earlier process with the same id would bring in old data.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Plays `script` with `extra` options; the exit status.
    int play(const std::string& script, std::vector<std::string> extra = {}) {
        fs::path file = dir / "script.txt";
        std::ofstream(file) << script;
        std::vector<std::string> a = {STORYBOOK_BIN, "--headless",
                                      "--script",    file.string(),
                                      "--data",      (dir / "data").string(),
                                      "--seed",      "5",
                                      "--trace",     (dir / "trace.jsonl").string()};
        // Options given by the test follow the fixed ones. A second play() in the same test uses
        // the same data folder, so it starts with whatever the first one left there.
        a.insert(a.end(), extra.begin(), extra.end());
        Child c(a);
        // An EXPECT, because a fatal ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(c.started());
        int status = c.finish();
        out = c.out();
        err = c.err();
        return status;
    }
    // The layers of the "dump -" lines, "" for no scene.
    std::vector<std::string> dumpedLayers() const {
        std::vector<std::string> layers;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) {
            Json::Value v;
            Json::CharReaderBuilder b;
            std::string errors;
            std::istringstream l(line);
            // Output lines that are not JSON are skipped. A dump without a layer gives an empty
            // string, so it still counts as an entry.
            if (Json::parseFromStream(b, l, &v, &errors)) layers.push_back(v["layer"].asString());
        }
        return layers;
    }
    // Events whose "ev" equals the given name, in file order. A trace file that does not exist
    // gives an empty list.
    std::vector<Json::Value> trace(const std::string& ev) const {
        std::vector<Json::Value> events;
        std::ifstream in(dir / "trace.jsonl");
        for (std::string line; std::getline(in, line);) {
            Json::Value v;
            Json::CharReaderBuilder b;
            std::string errors;
            std::istringstream l(line);
            if (Json::parseFromStream(b, l, &v, &errors) && v["ev"] == ev) events.push_back(v);
        }
        return events;
    }

    fs::path dir;
    std::string out, err;
};

TEST_F(AppProgram, TheHomeMenuFollowsTheIntroMovie) {
    // No movie here: its end comes with the next frame.
    ASSERT_EQ(play("dump -\nwait 0.05\ndump -\nquit\n"), 0) << err;
    EXPECT_EQ(dumpedLayers(), (std::vector<std::string>{"", "ChooseStoryLayer"}));
    // --movie makes it last.
    ASSERT_EQ(play("wait 1.9\ndump -\nwait 0.2\ndump -\nquit\n", {"--movie", "2"}), 0) << err;
    // The dumps fall at about 1.9 and 2.1 seconds, just before and just after the end of the 2
    // second movie.
    EXPECT_EQ(dumpedLayers(), (std::vector<std::string>{"", "ChooseStoryLayer"}));
    auto java = trace("java");
    ASSERT_FALSE(java.empty());
    EXPECT_EQ(trace("analytics")[0]["id"].asString(), "ChooseStoryLayer");
    // Kind 1 goes with the menu being shown; OVUmeng::endLogPageView sends 2 and OVUmeng::event
    // sends 0.
    EXPECT_EQ(trace("analytics")[0]["kind"].asInt(), 1);
}

TEST_F(AppProgram, TheCloseDialogsAnswerDecides) {
    // One script serves both runs, so only the option can account for the different outcome.
    const std::string script = "wait 1.5\nback\nwait 0.5\ndump -\nquit\n";
    ASSERT_EQ(play(script), 0) << err;  // "no" by default: the app goes on
    EXPECT_EQ(dumpedLayers(), std::vector<std::string>{"ChooseStoryLayer"});
    ASSERT_EQ(play(script, {"--close-answer", "yes"}), 0) << err;
    // The script's dump comes after the back key, so a program that has ended never reaches it.
    // The exit status is 0 all the same.
    EXPECT_TRUE(dumpedLayers().empty());  // the app ended at the back key
    EXPECT_EQ(trace("java").back()["method"].asString(), "sendMSG_UmengAnalytics");
}

TEST_F(AppProgram, TheJavaSideAnswersAsToldAndReportsWhatItReceives) {
    // The frog book: two taps on the left book bring it to the middle; a tap on it asks Java.
    const std::string script =
        "wait 8\ntap 150 400\nwait 1\ntap 150 400\nwait 1\ntap 512 400\nwait 0.5\nquit\n";
    ASSERT_EQ(play(script, {"--offline"}), 0) << err;
    EXPECT_NE(err.find("java: sendMSG_toNetWeixing()"), std::string::npos) << err;
    // Without this flag the loop would pass silently if the network were never asked about.
    bool askedNetwork = false;
    for (auto& e : trace("java"))
        if (e["method"] == "isNetWork") {
            askedNetwork = true;
            // The --offline option is what makes the answer false.
            EXPECT_FALSE(e["result"].asBool());
        }
    EXPECT_TRUE(askedNetwork);
    // Analytics stay in the trace.
    EXPECT_EQ(err.find("sendMSG_UmengAnalytics"), std::string::npos);
}

TEST_F(AppProgram, OpenReplacesTheHomeMenuWithAnyScreenWhoseHomeIsItsStorysMenu) {
    // The bee game has no menu entry; its home is the frog book's second menu.
    const std::string script = "wait 0.1\ndump -\nback\nwait 1\nback\nwait 0.1\ndump -\nquit\n";
    ASSERT_EQ(play(script, {"--open", "OVBeeKissScene"}), 0) << err;
    EXPECT_EQ(dumpedLayers(), (std::vector<std::string>{"OVBeeKissScene", "ChooseStoryLayer"}));
    std::vector<std::string> scenes;
    for (auto& e : trace("scene")) scenes.push_back(e["layer"].asString());
    // The home menu is made first and then replaced. The script presses back twice, but only one
    // more scene follows, so the second press does not bring a new one.
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"ChooseStoryLayer", "OVBeeKissScene", "ChooseStoryLayer"}));
    EXPECT_NE(out.find("\"botton2.png\""), std::string::npos);  // book 4's game-one entry

    // The script command, at any moment; an unknown name names its close matches.
    ASSERT_EQ(play("wait 0.5\nopen OVCanvasScene\nwait 0.1\ndump -\nopen jdzw_one\n"), 1);
    EXPECT_EQ(dumpedLayers(), std::vector<std::string>{"OVCanvasScene"});
    // The failing command is the fifth line of the script, and the dump before it has still been
    // printed. The two names differ only in the case of the first letter, so screen names are case
    // sensitive while the suggestions look past case.
    EXPECT_NE(err.find("line 5: no screen 'jdzw_one' (close: Jdzw_one"), std::string::npos) << err;
}

TEST_F(AppProgram, ListScreensNamesEveryScreenOpenTakesAndAWrongNameFails) {
    Child list({STORYBOOK_BIN, "--list-screens"});
    ASSERT_EQ(list.finish(), 0);
    std::istringstream lines(list.out());
    std::vector<std::string> names;
    for (std::string line; std::getline(lines, line);) {
        size_t gap = line.find(' ');
        ASSERT_NE(gap, std::string::npos) << line;
        EXPECT_GT(line.find_first_not_of(' ', gap), gap) << "no description: " << line;
        names.push_back(line.substr(0, gap));
    }
    for (const char* name :
         {"ChooseStoryLayer", "OVCanvasScene", "OVParentReadScene", "OVNewBrushScene",
          "OVBeeKissScene", "OVBigFishEatScene", "Jdzw_one", "Jdzw_GameOverClass",
          "One_hungryTiger", "ZSMS_six", "ybxz_one", "OVGame4CloudScene"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(names.size(), 44u);
    // Each one opens.
    std::string script;
    for (const std::string& name : names) script += "open " + name + "\nwait 0.1\ndump -\n";
    ASSERT_EQ(play(script + "quit\n"), 0) << err;
    EXPECT_EQ(dumpedLayers(), names);

    Child wrong({STORYBOOK_BIN, "--headless", "--open", "OVBeeKiss"});
    EXPECT_EQ(wrong.finish(), 2);
    EXPECT_NE(wrong.err().find("no screen 'OVBeeKiss' (close: OVBeeKissScene"), std::string::npos)
        << wrong.err();
}

TEST_F(AppProgram, ARelativeDataFolderCachesTheRecommendationAndShowsTheTile) {
    std::ofstream(dir / "tile.txt") << "net\nwait 1.5\ndump -\nquit\n";
    Child c({"/bin/sh", "-c",
             "cd '" + dir.string() + "' && exec " + STORYBOOK_BIN +
                 " --headless --seed 3 --data mydata --script tile.txt"});
    ASSERT_EQ(c.finish(), 0) << c.err();
    EXPECT_NE(c.out().find("\"tag\":252"), std::string::npos);  // the tile is up
    EXPECT_TRUE(fs::is_regular_file(dir / "mydata" / "recommendlist"));
    EXPECT_TRUE(fs::is_regular_file(dir / "mydata" / "RecommendImg.jpg"));
    EXPECT_FALSE(fs::exists(dir / "mydata" / "mydata"));
    std::ifstream log(dir / "mydata" / "storybook.log");
    std::string logged((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(logged.find("path: " + (dir / "mydata").string() + "/RecommendImg.jpg"),
              std::string::npos);
}

// An open on a script's first line, or before the intro movie is over, is not
// lost to the home menu that comes after it: the screen shows once that is up.
TEST_F(AppProgram, AnOpenBeforeTheHomeMenuIsUpShowsItsScreen) {
    const struct {
        const char* script;
        std::vector<std::string> extra;
        const char* shown;
    } cases[] = {
        {"open Jdzw_six\nwait 0.5\ndump -\nquit\n", {}, "Jdzw_six"},
        {"wait 0.5\nopen OVCanvasScene\nwait 1.5\ndump -\nquit\n",
         {"--movie", "1"},
         "OVCanvasScene"},
        {"wait 1.5\ndump -\nquit\n",
         {"--movie", "1", "--open", "OVBeeKissScene"},
         "OVBeeKissScene"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(play(c.script, c.extra), 0) << c.script << err;
        EXPECT_EQ(dumpedLayers(), std::vector<std::string>{c.shown}) << c.script;
        std::vector<std::string> scenes;
        for (auto& e : trace("scene")) scenes.push_back(e["layer"].asString());
        EXPECT_EQ(scenes, (std::vector<std::string>{"ChooseStoryLayer", c.shown})) << c.script;
    }
}

// The brush reward opens without a game won, handing out the brush asked for.
TEST_F(AppProgram, TheBrushRewardOpensWithTheBrushAskedFor) {
    ASSERT_EQ(play("wait 0.1\nopen OVNewBrushScene:7\nwait 0.5\ndump -\nquit\n"), 0) << err;
    EXPECT_EQ(dumpedLayers(), std::vector<std::string>{"OVNewBrushScene"});
    EXPECT_NE(out.find("\"brushS7.png\""), std::string::npos) << out;
    bool stored = false;
    for (auto& e : trace("setting")) stored |= e["key"] == "keyG" && e["value"] == true;
    EXPECT_TRUE(stored);
    // No number: the monster game's, brush 13 on a fresh store.
    ASSERT_EQ(play("open OVNewBrushScene\nwait 0.5\ndump -\nquit\n"), 0) << err;
    EXPECT_NE(out.find("\"brushS13.png\""), std::string::npos) << out;

    ASSERT_EQ(play("open OVNewBrushScene:20\n"), 1);
    EXPECT_NE(err.find("line 1: OVNewBrushScene takes a number 1..19, not '20'"), std::string::npos)
        << err;
    Child other({STORYBOOK_BIN, "--headless", "--open", "OVCanvasScene:3"});
    EXPECT_EQ(other.finish(), 2);
    EXPECT_NE(other.err().find("OVCanvasScene takes no number"), std::string::npos) << other.err();
}

// The terminal gets warnings and errors, each line once with how often it
// came; the data folder keeps the whole log; the trace keeps every line.
TEST_F(AppProgram, TheTerminalGetsTheWarningsAndTheDataFolderTheLog) {
    const std::string script = "net\nwait 1.5\nquit\n";
    ASSERT_EQ(play(script), 0) << err;
    const char* diagnostics[] = {"################setShowAds", "receiveData = "};
    std::ifstream in(dir / "data" / "storybook.log");
    std::string logFile((std::istreambuf_iterator<char>(in)), {});
    std::string traced;
    for (auto& e : trace("log")) traced += e["text"].asString() + "\n";
    for (const char* d : diagnostics) {
        EXPECT_EQ(err.find(d), std::string::npos) << d << " in:\n" << err;
        EXPECT_NE(logFile.find(d), std::string::npos) << d;
        EXPECT_NE(traced.find(d), std::string::npos) << d;
    }
    ASSERT_EQ(play(script, {"--verbose"}), 0) << err;
    for (const char* d : diagnostics) EXPECT_NE(err.find(d), std::string::npos) << d;
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "storybook.log.1"));  // the run before

    // Every asset missing, the home menu built three times: each line once.
    fs::create_directories(dir / "empty");
    ASSERT_EQ(play("open ChooseStoryLayer\nwait 0.2\nopen ChooseStoryLayer\nwait 0.2\nquit\n",
                   {"--assets", (dir / "empty").string(), "--no-rec-server"}),
              0)
        << err;
    const std::string missing = "files: missing asset \"animal1bg.jpg\"";
    const std::string lines = "\n" + err, whole = "\n" + missing + "\n";
    size_t first = lines.find(whole);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(lines.find(whole, first + 1), std::string::npos) << err;
    EXPECT_NE(err.find("times in all) " + missing), std::string::npos) << err;
    size_t inTrace = 0;
    for (auto& e : trace("log")) inTrace += e["text"].asString() == missing;
    EXPECT_GE(inTrace, 3u);
}

// A window that is not 4:3 shows the whole canvas with bars beside it, as a
// tablet does; --stretch fills it, as a phone does.
TEST_F(AppProgram, AWideWindowKeepsTheCanvasAspectUnlessStretched) {
    const std::string script = "wait 0.5\nshot wide\nquit\n";
    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch ? "stretched" : "with bars");
        std::vector<std::string> extra = {"--size", "1600x900", "--shots", dir.string(),
                                          "--no-rec-server"};
        if (stretch) extra.push_back("--stretch");
        ASSERT_EQ(play(script, extra), 0) << err;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        ASSERT_TRUE(eng::image::decodeFile((dir / "wide.png").string(), &w, &h, &px, false));
        ASSERT_EQ(w, 1600);
        // The canvas is 1200 wide from x 200: the left bar is black, the art is not.
        auto dark = [&](int x, int y) {
            const uint8_t* p = &px[(size_t(y) * 1600 + size_t(x)) * 4];
            return p[0] < 8 && p[1] < 8 && p[2] < 8;
        };
        int darkRows = 0;
        for (int y = 50; y < 900; y += 100) darkRows += dark(100, y) && dark(1500, y);
        EXPECT_EQ(darkRows, stretch ? 0 : 9);
    }
}

}  // namespace
