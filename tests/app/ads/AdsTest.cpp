// The recommendation fetcher against a real server on 127.0.0.1: the request,
// the answers, the cached files and the show decision.
#include <unistd.h>

#include <cstring>

#include "AdsFixture.h"
#include "shell/RecommendationStart.h"

namespace {

// The body that setRequestData(340, "summer", 1, 5, -1) must build. The fields don't follow the
// argument order: the category is the second argument but the third field, after fetchGroup=1.
constexpr const char* kBody =
    "appId=340&fetchGroup=1&categoryName=summer&resourceType=5&pageFetchId=-1";

// Counts the traced file events whose path contains the name; a substring is enough, so the
// directory in front doesn't matter.
int fileEvents(const std::vector<eng::TraceEvent>& events, const char* name) {
    int n = 0;
    for (auto& e : events)
        if (e.str("path").find(name) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST_F(AdsTest, LaunchPostsTheRequestToTheEndpoint) {
    // An empty list answers the request without leading to a picture download.
    server.route(kListPath, httpd::Reply::text(answerWith({})));
    startRecommendationFetch();
    ASSERT_TRUE(settle());

    // Counts requests to any path, so it also shows that no picture was asked for.
    ASSERT_EQ(server.requestCount(), 1u);
    httpd::Request r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, kListPath);
    EXPECT_EQ(r.body, kBody);
    // The stored address keeps its trailing "?", while the server sees the bare path.
    EXPECT_EQ(ads().getAdsURL(), server.url(kListPath) + "?");
    EXPECT_STREQ(ads().getRequestData(), kBody);
    EXPECT_EQ(ads().getDisplayOrder(), 1);
    EXPECT_TRUE(logged(std::string("###ads _requestdata : ") + kBody + " ###"));
    EXPECT_TRUE(logged(std::string("getRequestData = ") + kBody));
    EXPECT_TRUE(logged("recommendlist completed"));
}

TEST_F(AdsTest, OneMatchCachesTheAnswerAndThePicture) {
    // Comments are allowed in the answer, and it is cached as it came.
    std::string answer = "// today's pick\n" + answerWith({app(2, "Other", "com.other"), app(1),
                                                           app(3, "Third", "com.third")});
    fetch(answer);

    // Compared byte for byte, with the comment line in front, so caching a re-written form of the
    // parsed JSON would fail here.
    EXPECT_EQ(fileText(PublicADS::kListFile), answer);
    EXPECT_EQ(fileText(PublicADS::kImageFile), picture());
    EXPECT_TRUE(ads().imageReady);
    ASSERT_EQ(requestsTo(kPicturePath).size(), 1u);
    EXPECT_EQ(requestsTo(kPicturePath)[0].method, "GET");

    // Only the element of order 1 leads to a question; com.other and com.third are passed over
    // although one of them comes first.
    auto asked = java.callsOf("isAppInstalled");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args, std::vector<std::string>{"com.ovaleaf.tangram"});
    // The default given to getBool is the opposite of the expected value, here and in most checks
    // below, so a key that was never written fails the test instead of passing by luck.
    EXPECT_TRUE(eng::Settings::shared().getBool(PublicADS::kShowKey, false));
    EXPECT_TRUE(logged("################setShowAds  isshow:1"));
    EXPECT_TRUE(logged("RecommendImg.jpg completed"));

    // Read back from the cached list, not from the answer in memory.
    eng::Ref<ADS> local = ads().getLocalAds();
    EXPECT_EQ(local->title, "Tangram");
    EXPECT_EQ(local->subtitle, "com.ovaleaf.tangram");
    EXPECT_EQ(local->action, "http://127.0.0.1/apps/Tangram.apk");
    EXPECT_TRUE(logged("file is exit"));
}

TEST_F(AdsTest, NoElementWithOurOrderChangesNothing) {
    // Stored beforehand so that an answer without a match can be seen to leave the setting alone.
    eng::Settings::shared().setBool(PublicADS::kShowKey, false);
    fetch(answerWith({app(2), app(3)}));

    EXPECT_FALSE(fileText(PublicADS::kListFile));
    EXPECT_FALSE(fileText(PublicADS::kImageFile));
    EXPECT_TRUE(requestsTo(kPicturePath).empty());
    EXPECT_TRUE(java.callsOf("isAppInstalled").empty());
    EXPECT_FALSE(eng::Settings::shared().getBool(PublicADS::kShowKey, true));
    EXPECT_FALSE(ads().imageReady);
}

TEST_F(AdsTest, TwoMatchesFetchTwiceAndKeepTheLaterValues) {
    // The second match gets an address of its own, so the server can count the two downloads
    // separately.
    server.route("/pictures/second.png", httpd::Reply::text(picture(300, 200)));
    Json::Value first = app(1, "First", "com.first");
    Json::Value second = app(1, "Second", "com.second", server.url("/pictures/second.png"),
                             "http://127.0.0.1/apps/second.apk");
    std::string answer = answerWith({first, second});
    fetch(answer);

    EXPECT_EQ(requestsTo(kPicturePath).size(), 1u);
    EXPECT_EQ(requestsTo("/pictures/second.png").size(), 1u);
    EXPECT_EQ(fileText(PublicADS::kListFile), answer);
    // getCurrentAds reads the text it is given and getLocalAds the cached file; both must settle
    // on the last match.
    eng::Ref<ADS> current = ads().getCurrentAds(answer);
    EXPECT_EQ(current->title, "Second");
    EXPECT_EQ(current->subtitle, "com.second");
    EXPECT_EQ(current->action, "http://127.0.0.1/apps/second.apk");
    EXPECT_EQ(ads().getLocalAds()->title, "Second");
    EXPECT_TRUE(ads().imageReady);
}

// Hundreds of matches cost what one does: one parse, one cached list, one
// question to the Java side, one flush, and a few picture requests.
TEST_F(AdsTest, AFloodOfMatchesIsHandledOncePerAnswer) {
    // The matches are numbered 0 to 299 and share one picture address, so requests for that path
    // count the downloads of them all. With 4 allowed, 300 - 4 = 296 are reported as ignored, and
    // the last match, App299, supplies the package and the title.
    std::vector<Json::Value> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(app(1, "App" + std::to_string(i), "com.app" + std::to_string(i)));
    std::string answer = answerWith(many);
    fetch(answer);

    EXPECT_EQ(requestsTo(kPicturePath).size(), size_t(PublicADS::kMaxPictureRequests));
    EXPECT_EQ(fileEvents(events("file"), "recommendlist"), 1);
    EXPECT_EQ(events("flush").size(), 1u);
    auto asked = java.callsOf("isAppInstalled");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args, std::vector<std::string>{"com.app299"});
    EXPECT_TRUE(logged("ads: 296 more recommendations of order 1 ignored (pictures of at most 4)"));
    EXPECT_EQ(fileText(PublicADS::kListFile), answer);
    EXPECT_EQ(ads().getLocalAds()->title, "App299");
    EXPECT_TRUE(ads().imageReady);
}

// Temp files that killed writers of the two files left are cleared at start.
TEST_F(AdsTest, StartClearsTempFilesThatKilledWritersLeft) {
    const std::string gone = std::to_string(0x7ffffffe);  // beyond any pid in use
    // Carries the pid of this running process, so it looks like the file of a writer that is still
    // at work and has to survive.
    const std::string mine = std::to_string(::getpid()) + ".1";
    for (const char* name : {PublicADS::kListFile, PublicADS::kImageFile}) {
        writeFile((std::string(name) + ".tmp." + gone).c_str(), "half");
        writeFile((std::string(name) + ".tmp." + gone + ".3").c_str(), "half");
        writeFile((std::string(name) + ".tmp." + mine).c_str(), "being written");
    }
    // The empty list writes neither cached file, so only the clearing at the start of the fetch
    // touches the files made above.
    fetch(answerWith({}));
    for (const char* name : {PublicADS::kListFile, PublicADS::kImageFile}) {
        EXPECT_FALSE(fileText((std::string(name) + ".tmp." + gone).c_str()));
        EXPECT_FALSE(fileText((std::string(name) + ".tmp." + gone + ".3").c_str()));
        EXPECT_TRUE(fileText((std::string(name) + ".tmp." + mine).c_str()));
    }
    // Two cached files with two leftovers each, one with and one without a counter after the pid,
    // make 4; the two files under our own pid aren't counted.
    EXPECT_TRUE(logged("ads: removed 4 temp file(s) left by an earlier run"));
}

TEST_F(AdsTest, AnInstalledAppIsNotShownNowNorInTheNextRun) {
    // Makes the Java side's double report this package as installed.
    java.installed = {"com.ovaleaf.tangram"};
    fetch(answerWith({app(1)}));
    EXPECT_FALSE(eng::Settings::shared().getBool(PublicADS::kShowKey, true));
    EXPECT_TRUE(logged("################setShowAds  isshow:0"));
    EXPECT_FALSE(ads().isShowAds());

    // The next run, before (or without) an answer of its own.
    PublicADS::resetSharedForTesting();
    // Together with the reset this plays a new process: the "no" has to come from the stored
    // setting, not from the old fetcher object.
    eng::Settings::shared().reload();
    EXPECT_FALSE(ads().isShowAds());

    // An answer naming an app that is not installed allows it again.
    fetch(answerWith({app(1, "Puzzle", "com.ovaleaf.puzzle")}));
    // Tangram is still listed as installed, but the question is now about the puzzle package,
    // which isn't.
    EXPECT_TRUE(eng::Settings::shared().getBool(PublicADS::kShowKey, false));
}

// The length is counted in characters, not bytes: "中" takes three bytes in UTF-8 and is still too
// short, while "中文" with two characters is accepted. The empty package is also asked about and
// then refused.
TEST_F(AdsTest, APackageOfOneCharacterIsAskedAboutButNotShown) {
    for (const char* package : {"x", "中", ""}) {
        SCOPED_TRACE(package);
        java.calls.clear();
        // Starts from true so that each refusal has to write false itself.
        eng::Settings::shared().setBool(PublicADS::kShowKey, true);
        ads().setShowAds(answerWith({app(1, "Tiny", package)}), true);
        auto asked = java.callsOf("isAppInstalled");
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].args, std::vector<std::string>{package});
        EXPECT_FALSE(eng::Settings::shared().getBool(PublicADS::kShowKey, true));
    }
    ads().setShowAds(answerWith({app(1, "Two", "中文")}), true);
    EXPECT_TRUE(eng::Settings::shared().getBool(PublicADS::kShowKey, false));
    // With false as the second argument the setting goes off even for an ordinary package that
    // isn't installed.
    ads().setShowAds(answerWith({app(1)}), false);
    EXPECT_FALSE(eng::Settings::shared().getBool(PublicADS::kShowKey, true));
}

// Answers that must leave every file and the setting as they were.
struct BadAnswer {
    const char* name;
    httpd::Reply reply;
    std::vector<const char*> lines;  // logged, in this order
};

// Each case must leave the files and the setting alone, and some are close to a usable answer.
// None of the odd elements counts as order 1, not even the string "1" or the number 1.5. The
// oversized answer is valid JSON with a matching app followed by spaces, so its size is the only
// ground for refusing it. Cases without lines check only that nothing was changed or asked.
TEST_F(AdsTest, BrokenAnswersOnlyLog) {
    const BadAnswer cases[] = {
        {"server error",
         httpd::Reply::text("{\"data\":{}}", 500),
         {"recommendlist completed", "response failed", "error buffer: HTTP status 500"}},
        {"connection closed", httpd::Reply::close(), {"response failed"}},
        {"empty body", httpd::Reply::text(""), {"ResponseData is null"}},
        {"garbage", httpd::Reply::text("<html>not json"), {"receiveData = <html>not json"}},
        {"top level is an array",
         httpd::Reply::text("[1, 2]"),
         {"------------------------->json reader get serverArray"}},
        {"data is a string", httpd::Reply::text("{\"data\": \"x\"}"), {}},
        {"list is an object", httpd::Reply::text("{\"data\":{\"resourceList\":{\"a\":1}}}"), {}},
        {"odd elements",
         httpd::Reply::text("{\"data\":{\"resourceList\":[1, null, \"s\", {\"displayOrder\":\"1\"},"
                            " {\"displayOrder\":1.5}, {\"displayOrder\":99999999999}]}}"),
         {}},
        // jsoncpp throws past its nesting limit instead of reporting an error.
        {"nested too deep",
         httpd::Reply::text("{\"data\":" + std::string(3000, '[') + std::string(3000, ']') + "}"),
         {}},
        {"larger than an answer may be",
         httpd::Reply::text(answerWith({app(1)}) + std::string(PublicADS::kMaxAnswerBytes, ' ')),
         {}},
    };
    // Old contents are put in place first, so a file that was deleted or emptied shows up as well
    // as one that was overwritten.
    writeFile(PublicADS::kListFile, "old list");
    writeFile(PublicADS::kImageFile, "old picture");
    eng::Settings::shared().setBool(PublicADS::kShowKey, false);
    for (const BadAnswer& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise lines logged by an earlier case could satisfy this one.
        clearTrace();
        fetchAs(c.reply);
        std::vector<std::string> got = logs();
        // The position carries over from one expected line to the next, which is what checks the
        // order; other log lines in between are skipped. Once a line is missing, the position
        // stays at the end and the later ones fail too.
        size_t at = 0;
        for (const char* line : c.lines) {
            while (at < got.size() && got[at] != line) ++at;
            EXPECT_LT(at, got.size()) << "missing or out of order: " << line;
        }
        EXPECT_EQ(fileEvents(events("file"), "recommendlist"), 0);
        EXPECT_EQ(fileEvents(events("file"), "RecommendImg"), 0);
        EXPECT_TRUE(java.callsOf("isAppInstalled").empty());
    }
    EXPECT_EQ(fileText(PublicADS::kListFile), "old list");
    EXPECT_EQ(fileText(PublicADS::kImageFile), "old picture");
    EXPECT_FALSE(eng::Settings::shared().getBool(PublicADS::kShowKey, true));
    EXPECT_FALSE(ads().imageReady);
}

TEST_F(AdsTest, NoServerAtAllIsAFailedAnswer) {
    // Does by hand what fetchAs does, because that helper would point the fetcher at the running
    // test server. No display order is set, as no list will arrive to be searched.
    ads().setAdsUrl(
        ("http://127.0.0.1:" + std::to_string(httpd::unusedPort()) + kListPath + "?").c_str());
    ads().setRequestData(340, "summer", 1, 5, -1);
    ASSERT_EQ(ads().getAds(), 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("response failed"));
    EXPECT_FALSE(fileText(PublicADS::kListFile));
    EXPECT_FALSE(ads().imageReady);
}

TEST_F(AdsTest, PictureAddressesOutsideTheWebAreNotFetched) {
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x.png", "/etc/passwd", ""}) {
        SCOPED_TRACE(address);
        std::string answer = answerWith(
            {app(1, "Tangram", "com.ovaleaf.tangram", address, "http://127.0.0.1/apps/t.apk")});
        clearTrace();
        fetch(answer);
        // Looks at the client's own trace, since a file or ftp request would never show up at the
        // test server. The picture request is recognised by its tag, the name of the file it is
        // meant for.
        for (auto& e : events("http")) EXPECT_NE(e.str("tag"), PublicADS::kImageFile);
        EXPECT_FALSE(fileText(PublicADS::kImageFile));
        EXPECT_FALSE(ads().imageReady);
        // The list and the decision still stand; there is just nothing to show.
        EXPECT_EQ(fileText(PublicADS::kListFile), answer);
    }
    // Leaves the field out altogether, which has to end like the empty address above.
    Json::Value noPicture = app(1);
    noPicture.removeMember("original");
    fetch(answerWith({noPicture}));
    EXPECT_FALSE(ads().imageReady);
}

TEST_F(AdsTest, AFailedPictureDownloadKeepsTheOldPicture) {
    // Differs from what any of the replies carries, so the text of the 404 page saved as a picture
    // would be noticed.
    writeFile(PublicADS::kImageFile, "picture of an earlier run");
    for (httpd::Reply reply :
         {httpd::Reply::text("not found", 404), httpd::Reply::close(), httpd::Reply::text("")}) {
        // Replaces the working picture that SetUp serves at this path.
        server.route(kPicturePath, reply);
        fetch(answerWith({app(1)}));
        EXPECT_EQ(fileText(PublicADS::kImageFile), "picture of an earlier run");
        // The old picture stays on disk but isn't announced as ready, since it may not belong to
        // the new list.
        EXPECT_FALSE(ads().imageReady);
    }
}

// The fetcher object remembers that it has said yes, so the reset in the middle stands for a new
// process.
TEST_F(AdsTest, IsShowAdsSaysYesOncePerProcess) {
    EXPECT_TRUE(ads().isShowAds());  // "adsisshow" defaults to true
    EXPECT_FALSE(ads().isShowAds());
    EXPECT_FALSE(ads().isShowAds());

    PublicADS::resetSharedForTesting();
    eng::Settings::shared().setBool(PublicADS::kShowKey, false);
    EXPECT_FALSE(ads().isShowAds());
    eng::Settings::shared().setBool(PublicADS::kShowKey, true);
    // Asking while the setting was off used up nothing.
    EXPECT_TRUE(ads().isShowAds());
    EXPECT_FALSE(ads().isShowAds());
}

TEST_F(AdsTest, TextsLongerThanTheBuffersAreRefused) {
    // One byte of the buffer is kept for the closing zero, so kBufferSize - 1 characters are the
    // longest text that fits and kBufferSize is the first length refused.
    std::string fits(PublicADS::kBufferSize - 1, 'a');
    std::string tooLong(PublicADS::kBufferSize, 'b');
    EXPECT_TRUE(ads().setAdsUrl(fits.c_str()));
    EXPECT_FALSE(ads().setAdsUrl(tooLong.c_str()));
    EXPECT_FALSE(ads().setAdsUrl(nullptr));
    // The refused calls, the null one included, leave the earlier address whole, not cut short or
    // cleared.
    EXPECT_EQ(ads().getAdsURL(), fits);

    EXPECT_TRUE(ads().setRequestData("x=1"));
    EXPECT_FALSE(ads().setRequestData(tooLong.c_str()));
    EXPECT_STREQ(ads().getRequestData(), "x=1");
    // The category alone is as long as the buffer, so the body built around it can't fit.
    std::string category(PublicADS::kBufferSize, 'c');
    EXPECT_FALSE(ads().setRequestData(340, category.c_str(), 1, 5, -1));
    EXPECT_STREQ(ads().getRequestData(), "x=1");
    EXPECT_TRUE(ads().setRequestData(340, "summer", 1, 5, -1));
    EXPECT_STREQ(ads().getRequestData(), kBody);

    int refusals = 0;
    for (auto& l : logs())
        if (l.find("refused") != std::string::npos) ++refusals;
    // Four calls above return false, but only the three with an overlong text are expected to log
    // a refusal; the null address isn't.
    EXPECT_EQ(refusals, 3);
}

// Covers JSON cut off in the middle, an empty file, bytes that aren't valid UTF-8 and nesting deep
// enough to make jsoncpp throw. The caller gets a usable record with unset fields in each case,
// not a null or an exception.
TEST_F(AdsTest, ACorruptCachedListGivesAnEmptyRecord) {
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    for (const char* text : {"{\"data\": [", "", "\xff\xfe garbage", deep.c_str()}) {
        writeFile(PublicADS::kListFile, text);
        eng::Ref<ADS> local = ads().getLocalAds();
        EXPECT_FALSE(local->action || local->title || local->subtitle);
    }
    // A missing file must give the same empty record, and reading it must not create the file,
    // which the last check confirms.
    std::remove(path(PublicADS::kListFile).c_str());
    EXPECT_FALSE(ads().getLocalAds()->title);
    EXPECT_EQ(fileText(PublicADS::kListFile), std::nullopt);
}
