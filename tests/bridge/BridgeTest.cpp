// Runs a real JVM that loads the probe library; the library calls the app's
// Java classes (a running test activity behind them) with the app's names and
// signatures, and both sides report what happened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JvmChild.h"

namespace {

using bridge::ChildRun;
using bridge::linesStarting;
using bridge::runChild;

// The probe's printed results and the Java side's own record are checked separately, each as an
// exact, ordered list, so a missing, extra or swapped line fails the test. A call that returns the
// right value but reaches the wrong Java method shows up in the second list only.
TEST(BridgeTest, JvmRoundTripWithTheAppsSignatures) {
    std::vector<std::string> env = bridge::jvmEnvironment(BRIDGE_PRELOAD);
    // -Xcheck:jni makes the JVM check each JNI call and print its findings, which the searches for
    // WARNING and FATAL below rely on. runChild merges stderr into the output, so they are found
    // on either stream.
    ChildRun run = runChild({BRIDGE_JAVA, "-Xcheck:jni", "-Xss4m", "-cp", BRIDGE_HOST_CLASSES,
                             "bridgehost.Main", bridge::appClasses(), BRIDGE_LIBRARY},
                            env, std::chrono::seconds(120));
    SCOPED_TRACE(run.output);
    // Must come before WEXITSTATUS, which means something only after a normal exit. A child killed
    // at the time limit stops the test here.
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos);

    // found tells that the method exists, called that it ran without throwing: boom gives found=1
    // called=0. Void methods report value=0, and so does a false boolean.
    EXPECT_EQ(linesStarting(run.output, "call "),
              (std::vector<std::string>{
                  "PlayVedio found=1 called=1 value=0",
                  "ColoseAPPDialog found=1 called=1 value=0",
                  "toNetWeixing found=1 called=1 value=0",
                  "UpdateMediaImages found=1 called=1 value=0",
                  "UpdateMediaImages-empty found=1 called=1 value=0",
                  "downApp found=1 called=1 value=0",
                  "isNetWork found=1 called=1 value=1",
                  "isAppInstalled-yes found=1 called=1 value=1",
                  "isAppInstalled-no found=1 called=1 value=0",
                  "Umeng found=1 called=1 value=0",
                  "missing-name found=0 called=0 value=0",
                  "missing-sig found=0 called=0 value=0",
                  "missing-class found=0 called=0 value=0",
                  "missing-package found=0 called=0 value=0",
                  "bad-sig found=0 called=0 value=0",
                  "boom found=1 called=0 value=0",
                  "after-boom found=1 called=1 value=1",
                  "thread found=1 called=1 value=0",
              }));
    // The emoji U+1F600 must arrive as a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper
    // ten bits give d83d and lower ten de00. The lookups that fail leave no line here, and
    // isNetWork appears as getActiveNetworkInfo(), once before and once after the exception.
    EXPECT_EQ(linesStarting(run.output, "java "),
              (std::vector<std::string>{
                  "sendMSG_PlayVedio()",
                  "sendMSG_ColoseAPPDialog()",
                  "sendMSG_toNetWeixing()",
                  "sendMSG_UpdateMediaImages(\"/data/files/myPicture.png\")",
                  "sendMSG_UpdateMediaImages(\"\")",
                  "sendMSG_downApp(\"{\\u0022appname\\u0022:"
                  "\\u0022\\u5c0f\\u753b\\u5bb6\\ud83d\\ude00\\u0022,"
                  "\\u0022downurl\\u0022:\\u0022http://example.invalid/a.apk\\u0022,"
                  "\\u0022apppackage\\u0022:\\u0022com.example.app\\u0022}\")",
                  "getActiveNetworkInfo()",
                  "getPackageInfo(\"com.ovaleaf.installed\")",
                  "getPackageInfo(\"com.other\")",
                  "sendMSG_UmengAnalytics(\"ChooseStoryLayer\", 1)",
                  "getActiveNetworkInfo()",
                  "sendMSG_UmengAnalytics(\"from-thread\", 2) on another thread",
              }));
    EXPECT_EQ(linesStarting(run.output, "ticked "), std::vector<std::string>{"5000"});
    EXPECT_EQ(linesStarting(run.output, "ticks "), std::vector<std::string>{"5000"});
    // Missing methods are not the facility's to log; the exception and the bad signature are.
    auto logs = linesStarting(run.output, "log ");
    // Guards the two index accesses below. The order is that of the probe's calls: bad-sig comes
    // before boom.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("\"(Z\" is not a method signature"), std::string::npos);
    EXPECT_EQ(logs[1],
              "java: com/ovaleaf/bridgetest/Probe.boom()V threw "
              "java.lang.IllegalStateException: boom from Java");
    EXPECT_EQ(linesStarting(run.output, "done").size(), 1u);
}

}  // namespace
