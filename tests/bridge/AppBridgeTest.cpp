// The app's real library in a real JVM: the Java side calls the four exports
// and the GL view's entry points, and the app's calls into Java arrive with
// the app's classes, names and signatures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "JvmChild.h"

namespace {

using bridge::linesStarting;

int count(const std::vector<std::string>& lines, const std::string& line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

TEST(AppBridgeTest, ExportsAndEveryJavaCallOfTheApp) {
    namespace fs = std::filesystem;
    fs::path writable =
        fs::temp_directory_path() / ("storybook-jvm-" + std::to_string(std::random_device{}()));
    fs::create_directories(writable);
    bridge::ChildRun run =
        bridge::runChild({BRIDGE_JAVA, "-Xcheck:jni", "-Xss4m", "-cp", BRIDGE_HOST_CLASSES,
                          "bridgehost.AppMain", bridge::appClasses(), BRIDGE_APP_LIBRARY,
                          BRIDGE_APP_PROBE, STORYBOOK_ASSET_DIR, writable.string()},
                         bridge::jvmEnvironment(BRIDGE_PRELOAD), std::chrono::seconds(120));
    std::error_code ec;
    fs::remove_all(writable, ec);
    SCOPED_TRACE(run.output);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos);

    // No scene before the movie's end; the home scene after it; no frame after the close.
    EXPECT_EQ(linesStarting(run.output, "step "),
              (std::vector<std::string>{"movie-requested frames=3", "home frames=3",
                                        "cancelled frames=3", "closed frames=0 finishing=true"}));
    EXPECT_EQ(linesStarting(run.output, "app "),
              (std::vector<std::string>{"isNetWork 1", "installed 1", "installed-empty 0",
                                        "installed-on-activity 0"}));

    // What the Java side received, in order: first from the app's library,
    // with the sound through the phone's players (the home menu's music and
    // bounce; silenced in the background, the music back in the foreground;
    // both players let go with the activity)...
    EXPECT_EQ(linesStarting(run.output, "java "),
              (std::vector<std::string>{
                  "SoundPool.new(16, 3, 0)",
                  "sendMSG_UmengAnalytics(\"ChooseStoryLayer\", 1)",
                  "sendMSG_PlayVedio()",
                  "MediaPlayer#1.setDataSource(\"s-bgmusic.mp3\")",
                  "MediaPlayer#1.prepare()",
                  "MediaPlayer#1.setLooping(true)",
                  "MediaPlayer#1.setVolume(1.0, 1.0)",
                  "MediaPlayer#1.start()",
                  "SoundPool.load(\"s-bounce.mp3\", 1)",
                  "SoundPool.play(1, 1.0, 1.0, 1, 0, 1.0)",
                  "sendMSG_ColoseAPPDialog()",
                  "MediaPlayer#1.pause()",
                  "SoundPool.stop(101)",
                  "MediaPlayer#1.start()",
                  "sendMSG_UmengAnalytics(\"ChooseStoryLayer\", 2)",
                  "MediaPlayer#1.stop()",
                  "MediaPlayer#1.release()",
                  "SoundPool.release()",
                  // ...then every other call of JNItools and the analytics.
                  "sendMSG_toNetWeixing()",
                  "sendMSG_UpdateMediaImages(\"\")",
                  "sendMSG_UpdateMediaImages(\"/data/files/myPicture.png\")",
                  "sendMSG_downApp(\"{\\u0022appname\\u0022:\\u0022\\u5c0f\\u753b\\u5bb6\\u0022,"
                  "\\u0022downurl\\u0022:\\u0022http://example.invalid/a.apk\\u0022,"
                  "\\u0022apppackage\\u0022:\\u0022com.example.app\\u0022}\")",
                  "getActiveNetworkInfo()",
                  "getPackageInfo(\"com.ovaleaf.installed\")",
                  "getPackageInfo(\"\")",
                  "sendMSG_UmengAnalytics(\"mainPage-ClickParentRead\", 0)",
                  "sendMSG_UmengAnalytics(\"OVCanvasScene\", 2)",
                  "sendMSG_ColoseAPPDialog()",
              }));

    // The app's library logs the movie's end at each report and says it has no
    // GL context here; the re-created surface is noticed.
    std::vector<std::string> all = linesStarting(run.output, "");
    EXPECT_EQ(count(all, "########ANDROIDPlayMovie  removeMoviePlayer"), 2);
    EXPECT_EQ(count(all, "android: drawing surface re-created (1024x768)"), 1);
    // The two missing methods are logged, nothing else is.
    EXPECT_EQ(linesStarting(run.output, "applog "),
              (std::vector<std::string>{"jni:此方法不存在", "jni:此方法不存在"}));
    EXPECT_EQ(linesStarting(run.output, "done").size(), 1u);
}

}  // namespace
