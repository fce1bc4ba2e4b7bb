// The desktop program's recommendation server options, its demo server and the
// script command that waits for the network.
#include <sstream>

#include "AdsFixture.h"
#include "desktop/Options.h"
#include "desktop/RecServer.h"
#include "host/ScriptRunner.h"
#include "shell/RecommendationStart.h"

using eng::desktop::Options;
using eng::desktop::RecServer;

namespace {

// A script host with nothing behind it: `net` needs none.
struct NoHost : eng::host::ScriptHost {
    void step(float) override {}
    void touchDown(eng::Vec2) override {}
    void touchMove(eng::Vec2) override {}
    void touchUp(eng::Vec2) override {}
    void back() override {}
    bool shot(const std::string&, std::string*) override { return true; }
    std::string dump(bool) override { return "{}"; }
    bool writeDump(const std::string&, const std::string&, std::string*) override { return true; }
    // Stays false so that the runner never takes the app as ended and stops before the script
    // does.
    bool finished() const override { return false; }
};

// Puts a program name in front, as in a real argv, so {"--no-rec-server"} is parsed with a count
// of 2. The vector is a copy, and the caller's list stays as it was.
bool parse(std::vector<const char*> args, Options* o, std::string* error) {
    args.insert(args.begin(), "storybook");
    return eng::desktop::parseOptions(int(args.size()), args.data(), o, error);
}

}  // namespace

TEST_F(AdsTest, TheDemoServerFeedsTheFetchAndNetWaitsForIt) {
    RecServer demo;
    std::string error;
    ASSERT_TRUE(demo.start(Options{}, &error)) << error;
    ASSERT_TRUE(demo.demoRunning());
    // rfind with position 0 can match only at the very start, so this checks the prefix; the port
    // after it is left open.
    EXPECT_EQ(demo.address().rfind("http://127.0.0.1:", 0), 0u);
    // Starting the demo replaces the address SetUp() gave, so the fetch below asks the demo and
    // not the fixture's own server. That is why it has to start first.
    EXPECT_EQ(PublicADS::serverAddress(), demo.address());

    startRecommendationFetch();
    NoHost host;
    eng::host::ScriptRunner runner(host);
    eng::desktop::addNetCommand(runner);
    std::istringstream script("net\n");
    std::ostringstream out;
    // The interactive flag makes the runner answer each command, which gives the "ok" line checked
    // next.
    ASSERT_EQ(runner.run(script, out, true), 0) << runner.error();
    EXPECT_EQ(out.str(), "ok\n");

    EXPECT_TRUE(eng::HttpClient::shared().idle());
    // fileText() gives nullopt for a missing file, which equals no string, so this also fails when
    // nothing was written.
    EXPECT_EQ(fileText(PublicADS::kListFile), RecServer::sampleAnswer(demo.address()));
    EXPECT_EQ(fileText(PublicADS::kImageFile), RecServer::samplePicture());
    EXPECT_TRUE(ads().imageReady);
    EXPECT_TRUE(ads().isShowAds());
    EXPECT_EQ(ads().getLocalAds()->subtitle, "com.ovaleaf.demo.tangram");
}

TEST_F(AdsTest, NetGivesUpAfterItsLimit) {
    // The answer is held for 400 ms: the 50 ms wait must run out first, and the 5 s wait then sees
    // the same fetch through.
    server.route(kListPath, httpd::Reply::delayed(400, answerWith({})));
    ads().setAdsUrl((server.url(kListPath) + "?").c_str());
    ads().setRequestData("x=1");
    ASSERT_EQ(ads().getAds(), 0);
    EXPECT_FALSE(eng::desktop::settleNetwork(std::chrono::milliseconds(50)));
    // Giving up must not cancel the fetch; the log line below shows that its answer still arrived.
    EXPECT_TRUE(eng::desktop::settleNetwork(std::chrono::seconds(5)));
    EXPECT_TRUE(logged("recommendlist completed"));
}

TEST_F(AdsTest, RecServerOptions) {
    Options o;
    std::string error;
    ASSERT_TRUE(parse({"--rec-server", "http://127.0.0.1:9/"}, &o, &error)) << error;
    RecServer given;
    ASSERT_TRUE(given.start(o, &error));
    EXPECT_FALSE(given.demoRunning());
    // The trailing slash is gone, so appending a path that starts with one gives no double slash.
    EXPECT_EQ(PublicADS::serverAddress(), "http://127.0.0.1:9");
    startRecommendationFetch();
    EXPECT_STREQ(ads().getAdsURL(), "http://127.0.0.1:9/api/app/resourcelist_ng.json?");
    // Lets the failed fetch come to rest before the address changes under it.
    ASSERT_TRUE(settle());  // nothing listens there: a failed answer

    // Cleared first, so the URL set by `given` can't linger and the empty address checked below
    // has to survive start().
    PublicADS::setServerAddress("");
    // Parses into the same Options as before, so the flag has to win over the URL given earlier.
    ASSERT_TRUE(parse({"--no-rec-server"}, &o, &error));
    RecServer none;
    ASSERT_TRUE(none.start(o, &error));
    EXPECT_FALSE(none.demoRunning());
    EXPECT_EQ(PublicADS::serverAddress(), "");

    // Two schemes other than http, an address with no scheme, and a URL with a space in it: each
    // must be refused while parsing, before a server is started.
    for (const char* bad :
         {"file:///etc/passwd", "ftp://127.0.0.1", "127.0.0.1:8765", "http://127.0.0.1/a b"}) {
        EXPECT_FALSE(parse({"--rec-server", bad}, &o, &error)) << bad;
    }
    EXPECT_NE(eng::desktop::helpText().find("--rec-server URL"), std::string::npos);
    EXPECT_NE(eng::desktop::helpText().find("--no-rec-server"), std::string::npos);
    EXPECT_NE(eng::desktop::helpText().find("net"), std::string::npos);
}
