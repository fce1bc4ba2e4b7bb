// The storybook program playing the app headless: the intro movie's hand-over,
// the close dialog's answer, and the Java side's answers and reports.
#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/desktop/Child.h"

namespace fs = std::filesystem;

namespace {

class AppProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("storybook-app-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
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
        a.insert(a.end(), extra.begin(), extra.end());
        Child c(a);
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
            if (Json::parseFromStream(b, l, &v, &errors)) layers.push_back(v["layer"].asString());
        }
        return layers;
    }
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
    EXPECT_EQ(dumpedLayers(), (std::vector<std::string>{"", "ChooseStoryLayer"}));
    auto java = trace("java");
    ASSERT_FALSE(java.empty());
    EXPECT_EQ(trace("analytics")[0]["id"].asString(), "ChooseStoryLayer");
    EXPECT_EQ(trace("analytics")[0]["kind"].asInt(), 1);
}

TEST_F(AppProgram, TheCloseDialogsAnswerDecides) {
    const std::string script = "wait 1.5\nback\nwait 0.5\ndump -\nquit\n";
    ASSERT_EQ(play(script), 0) << err;  // "no" by default: the app goes on
    EXPECT_EQ(dumpedLayers(), std::vector<std::string>{"ChooseStoryLayer"});
    ASSERT_EQ(play(script, {"--close-answer", "yes"}), 0) << err;
    EXPECT_TRUE(dumpedLayers().empty());  // the app ended at the back key
    EXPECT_EQ(trace("java").back()["method"].asString(), "sendMSG_UmengAnalytics");
}

TEST_F(AppProgram, TheJavaSideAnswersAsToldAndReportsWhatItReceives) {
    // The frog book: two taps on the left book bring it to the middle; a tap on it asks Java.
    const std::string script =
        "wait 8\ntap 150 400\nwait 1\ntap 150 400\nwait 1\ntap 512 400\nwait 0.5\nquit\n";
    ASSERT_EQ(play(script, {"--offline"}), 0) << err;
    EXPECT_NE(err.find("java: sendMSG_toNetWeixing()"), std::string::npos) << err;
    bool askedNetwork = false;
    for (auto& e : trace("java"))
        if (e["method"] == "isNetWork") {
            askedNetwork = true;
            EXPECT_FALSE(e["result"].asBool());
        }
    EXPECT_TRUE(askedNetwork);
    // Analytics stay in the trace.
    EXPECT_EQ(err.find("sendMSG_UmengAnalytics"), std::string::npos);
}

}  // namespace
