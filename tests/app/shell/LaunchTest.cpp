// Launch and the intro-movie hand-over, background and foreground, the close
// dialog's answers, and the Android host's surface (first and re-created).
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "AppHarness.h"
#include "engine/assets/Files.h"
#include "engine/core/Notifications.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "home/ChooseStoryLayer.h"
#include "plugins/ads/PublicADS.h"
#include "proj.android/jni/AndroidHost.h"
#include "shell/ANDROIDPlayMovie.h"
#include "shell/AndroidToolsForNative.h"
#include "shell/StoryApplication.h"

namespace {

namespace native = AndroidToolsForNative;

// Compares whole lines: a message with anything added does not count.
int logged(const std::vector<eng::TraceEvent>& logs, const std::string& line) {
    int n = 0;
    for (auto& e : logs) n += e.str("text") == line;
    return n;
}

// Launch starts the recommendation fetch; here it goes nowhere and fails at
// once, and every test waits for it so no worker outlives the test.
void settleFetch() {
    auto& http = eng::HttpClient::shared();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Either side can finish before the other, so the loop ends only when the worker has stopped
    // and the client is idle. The five seconds are a limit for a fetch that hangs; the steady
    // clock keeps it unaffected by changes to the system time.
    while ((PublicADS::workerRunning() || !http.idle()) &&
           std::chrono::steady_clock::now() < until) {
        http.deliver();
        http.waitForAnswer(std::chrono::milliseconds(10));
    }
}

class Launch : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        // Has to be set before launch(), which starts the fetch.
        PublicADS::setServerAddress("http://127.0.0.1:0");
    }
    void TearDown() override {
        // The fetch has to be over before the address is changed back and the app goes away.
        settleFetch();
        PublicADS::setServerAddress("");
        AppTest::TearDown();
        app.reset();
        // The flag is static and would carry over from a tablet case into the next test.
        StoryApplication::setTablet(false);
    }
    void launch() {
        // The new app is built before the old one is destroyed, so a test that launches in a loop
        // resets app first to avoid having two at once.
        app = std::make_unique<StoryApplication>();
        // A failed assertion leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(app->launch());
    }
    std::unique_ptr<StoryApplication> app;
};

TEST_F(Launch, TheHomeSceneWaitsForTheEndOfTheMovie) {
    struct Case {
        bool tablet;
        eng::ResolutionPolicy policy;
    } cases[] = {{false, eng::ResolutionPolicy::ExactFit}, {true, eng::ResolutionPolicy::ShowAll}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tablet);
        eng::Director::shared().reset();
        // A value launch() has to replace: without it, the check for 1/60 could pass on a leftover
        // setting.
        eng::Director::shared().setFrameInterval(0.5);
        clearTrace();
        java.calls.clear();
        // Has to come before launch(), which picks the policy: a phone stretches to ExactFit, a
        // tablet keeps its proportions with ShowAll.
        native::nativeisPad(c.tablet);
        launch();
        eng::Director& d = eng::Director::shared();
        EXPECT_DOUBLE_EQ(d.frameInterval(), 1.0 / 60);
        EXPECT_EQ(d.designSize().width, 1024);
        EXPECT_EQ(d.designSize().height, 768);
        EXPECT_EQ(d.policy(), c.policy);
        // The home layer was built (its page view began), then the movie was asked for.
        ASSERT_EQ(java.calls.size(), 2u);
        EXPECT_EQ(java.calls[0].method, "sendMSG_UmengAnalytics");
        EXPECT_EQ(java.calls[0].args, (std::vector<std::string>{"ChooseStoryLayer", "1"}));
        EXPECT_EQ(java.calls[1].method, "sendMSG_PlayVedio");
        EXPECT_NE(ANDROIDPlayMovie::sharePlayer(), nullptr);

        // Nothing runs while the movie plays, also across a trip to the background.
        frames(30);
        app->enteredBackground();
        app->willEnterForeground();
        frames(30);
        EXPECT_EQ(d.runningScene(), nullptr);
        EXPECT_TRUE(events("scene").empty());

        native::nativePlayMovieEnd();
        EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
        // The home scene runs as soon as the report returns, with no frame in between.
        EXPECT_EQ(layerName(), "ChooseStoryLayer");
        EXPECT_EQ(ChooseStoryLayer::menuState, StateCarousel);
        // The entrance: the corner buttons start folded, touch waits.
        EXPECT_FLOAT_EQ(node({ChooseStoryLayer::kTagBoxButton})->scale(), 0.0f);
        EXPECT_FALSE(layer()->touchEnabled());
        EXPECT_EQ(StoryApplication::story(), 2);  // first launch: book 2 in the middle
        eng::Scene* home = scene();

        // A second report changes nothing.
        native::nativePlayMovieEnd();
        EXPECT_EQ(scene(), home);
        EXPECT_EQ(events("scene").size(), 1u);
        // Both reports are logged, though only the first one starts a scene.
        EXPECT_EQ(logged(events("log"), "########ANDROIDPlayMovie  removeMoviePlayer"), 2);
        app.reset();
    }
}

TEST_F(Launch, AMovieEndReportedFromInsideTheRequestStillRunsTheHomeScene) {
    // The answer comes while launch() is still asking for the movie, so the home scene and the
    // player must be ready before the request goes out.
    java.onPlayMovie = [] { native::nativePlayMovieEnd(); };  // no movie to play
    launch();
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    EXPECT_EQ(ANDROIDPlayMovie::sharePlayer(), nullptr);
}

TEST_F(Launch, TheBackgroundFreezesTheWorldAndSilencesIt) {
    java.onPlayMovie = [] { native::nativePlayMovieEnd(); };
    launch();
    wait(2);
    eng::Node* cloud = node({ChooseStoryLayer::kTagCloud1});
    // Leaves out the sounds of the first two seconds, so the checks below see only what the
    // background causes.
    clearTrace();
    app->enteredBackground();
    EXPECT_TRUE(eng::Director::shared().paused());
    EXPECT_EQ(events("music-pause").size(), 1u);
    EXPECT_EQ(events("effects-stop").size(), 1u);
    // Taken after the pause: three seconds later the cloud must still be at this x.
    eng::Vec2 at = cloud->position();
    wait(3);
    EXPECT_EQ(cloud->position().x, at.x);
    EXPECT_TRUE(effects().empty());  // no star sounds, no bounces: nothing ticks

    app->willEnterForeground();
    EXPECT_FALSE(eng::Director::shared().paused());
    EXPECT_EQ(events("music-resume").size(), 1u);
    wait(1);
    // The cloud drifts to the left, so a smaller x shows that it moves again.
    EXPECT_LT(cloud->position().x, at.x);
}

// A write handed to the store's thread has landed when the app goes to the
// background (a phone may end it there) and when it ends (its folder may go next).
TEST_F(Launch, TheBackgroundAndTheEndWaitForTheSettingsBeingWritten) {
    java.onPlayMovie = [] { native::nativePlayMovieEnd(); };
    eng::Settings& settings = eng::Settings::shared();
    settings.setBeforeWrite([] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); });
    auto onDisk = [&] {
        std::ifstream in(writable() + "/settings.json");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    for (bool ending : {false, true}) {
        SCOPED_TRACE(ending);
        launch();
        const char* key = ending ? "won-before-the-end" : "won-before-the-background";
        settings.setInt(key, 7);
        settings.flushLater();
        if (ending)
            app.reset();
        else
            app->enteredBackground();
        EXPECT_NE(onDisk().find(key), std::string::npos) << onDisk();
        if (app) app->willEnterForeground();
    }
    settings.setBeforeWrite(nullptr);
}

TEST_F(Launch, TheCloseDialogsAnswerEndsOrResumesTheMainLoop) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // Each pass needs a fresh director, since a "yes" ends the main loop.
        eng::Director::shared().reset();
        java.onPlayMovie = [] { native::nativePlayMovieEnd(); };
        // The dialog answers inside the call that opens it, so the outcome can be checked as soon
        // as back() returns.
        java.onCloseDialog = [yes] {
            if (yes)
                native::nativeCloseApp();
            else
                native::nativeCancleCloseApp();
        };
        launch();
        // Starting from a paused director shows that "no" really resumes it.
        eng::Director::shared().pause();  // the activity paused behind its dialog
        back();
        EXPECT_EQ(eng::Director::shared().ended(), yes);
        if (yes) {
            EXPECT_EQ(scene(), nullptr);
        } else {
            EXPECT_FALSE(eng::Director::shared().paused());
        }
        app.reset();
    }
}

TEST_F(Launch, TheAndroidSurfaceStartsTheAppOnceAndARecreatedOneIsAnnounced) {
    android::AndroidHost& host = android::AndroidHost::shared();
    int announced = 0;
    // Counts only posts that carry no object, which is how the host announces the new surface.
    int id = eng::Notifications::shared().add("event_come_to_foreground",
                                              [&](eng::Object* o) { announced += o == nullptr; });
    host.surfaceCreated(800, 480);
    ASSERT_TRUE(host.hasView());
    // The movie is asked for once per launch, so this count also tells how often the app was
    // started.
    EXPECT_EQ(java.callsOf("sendMSG_PlayVedio").size(), 1u);
    EXPECT_EQ(eng::Director::shared().frameSize().width, 800);
    EXPECT_EQ(announced, 0);
    EXPECT_TRUE(host.drawFrame());

    StoryApplication* first = host.app();
    // The second surface keeps the running app and takes over the new size, and listeners are
    // told; a second launch would show up as another movie request.
    host.surfaceCreated(1280, 720);  // the context was lost and is back
    EXPECT_EQ(host.app(), first);
    EXPECT_EQ(java.callsOf("sendMSG_PlayVedio").size(), 1u);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(eng::Director::shared().frameSize().width, 1280);
    EXPECT_EQ(logged(events("log"), "android: drawing surface re-created (1280x720)"), 1);
    ASSERT_EQ(events("notification").size(), 1u);
    EXPECT_EQ(events("notification")[0].str("name"), "event_come_to_foreground");

    native::nativePlayMovieEnd();
    EXPECT_TRUE(host.drawFrame());
    EXPECT_EQ(layerName(), "ChooseStoryLayer");
    native::nativeCloseApp();
    // False tells the caller that the main loop has ended.
    EXPECT_FALSE(host.drawFrame());
    // The callback refers to a local variable, so it must not outlive this test.
    eng::Notifications::shared().remove(id);
    // The host is shared by the whole process; without this the next test would find a view
    // already there.
    host.shutdown();
    EXPECT_FALSE(host.hasView());
}

// An activity ends (its library stays loaded) and a new one starts in the same
// process: the new launch's fetch goes out again, not refused as after the end.
TEST_F(Launch, ASecondActivityInTheProcessFetchesAgain) {
    android::AndroidHost& host = android::AndroidHost::shared();
    auto answers = [&] {
        std::vector<std::string> errors;
        for (auto& e : events("http-answer")) errors.push_back(e.str("error"));
        return errors;
    };
    auto settle = [&](size_t n) {
        for (int i = 0; i < 400 && answers().size() < n; ++i) {
            eng::HttpClient::shared().waitForAnswer(std::chrono::milliseconds(25));
            host.drawFrame();
        }
    };
    for (int life = 1; life <= 2; ++life) {
        SCOPED_TRACE(life);
        host.surfaceCreated(800, 480);
        ASSERT_TRUE(host.hasView());
        settle(size_t(life));
        ASSERT_EQ(answers().size(), size_t(life));
        EXPECT_EQ(answers().back().find("cancelled"), std::string::npos) << answers().back();
        host.destroy();
        EXPECT_FALSE(host.hasView());
    }
}

// The Java side's paths: the asset pack and the writable folder; an empty one
// leaves the engine's as it was.
TEST_F(Launch, TheAndroidPathsReachTheFiles) {
    eng::Files& files = eng::Files::shared();
    const auto searchPaths = files.searchPaths();
    const std::string writable = files.writableDir();
    android::AndroidHost& host = android::AndroidHost::shared();

    host.setPaths(STORYBOOK_ASSET_DIR, writable);
    EXPECT_EQ(files.searchPaths(), std::vector<std::string>{STORYBOOK_ASSET_DIR});
    EXPECT_EQ(files.writableDir(), writable);
    host.setPaths("", "");
    EXPECT_EQ(files.searchPaths(), std::vector<std::string>{STORYBOOK_ASSET_DIR});
    EXPECT_EQ(files.writableDir(), writable);
    files.setSearchPaths(searchPaths);
}

TEST(Notifications, CallbacksRunInOrderAndMayRemoveEachOther) {
    eng::Notifications& n = eng::Notifications::shared();
    std::vector<std::string> calls;
    // Only its address matters: it marks the callbacks that removeAll() takes away together.
    int owner = 0;
    // Declared ahead of the first callback, which captures it by reference and reads the id that
    // the second add() stores here later.
    int second = 0;
    n.add("x", [&](eng::Object*) {
        calls.push_back("first");
        n.remove(second);  // removed during the post: not called
    });
    second = n.add("x", [&](eng::Object*) { calls.push_back("second"); });
    n.add(
        "x", [&](eng::Object*) { calls.push_back("third"); }, &owner);
    n.add(
        "y", [&](eng::Object*) { calls.push_back("other name"); }, &owner);
    n.post("x");
    // Removing an entry during the post skips that one alone; the third callback still gets its
    // turn.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    n.removeAll(&owner);
    // Of the three for "x", the second went by its id and the third with its owner, which leaves
    // the first.
    EXPECT_EQ(n.count("x"), 1u);
    EXPECT_EQ(n.count("y"), 0u);
    n.post("nobody");  // no callbacks: nothing happens
    // The first callback still refers to this test's locals, so it has to go before they do.
    n.clear();
    EXPECT_EQ(n.count("x"), 0u);
}

}  // namespace
