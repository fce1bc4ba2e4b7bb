// The engine's Java sound driver in a real JVM: the engine's sound class on
// the Java side, over stand-in platform players that note every call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JvmChild.h"

namespace {

using bridge::linesStarting;

// The test starts a Java main in a child JVM and judges the run by its printed text alone. Lines
// are sorted by prefix: "sound " for the driver's results, "java " for the calls that reached the
// players, "log " for what the engine logged.
TEST(SoundBridgeTest, EveryDriverOperationReachesThePlatformPlayers) {
    bridge::ChildRun run =
        bridge::runChild({BRIDGE_JAVA, "-Xcheck:jni", "-Xss4m", "-cp", BRIDGE_HOST_CLASSES,
                          "bridgehost.SoundMain", bridge::appClasses(), BRIDGE_SOUND_LIBRARY},
                         bridge::jvmEnvironment(BRIDGE_PRELOAD), std::chrono::seconds(120));
    SCOPED_TRACE(run.output);
    // WEXITSTATUS means something only for a child that exited by itself, so a child ended by a
    // signal stops the test here.
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    // -Xcheck:jni reports misuse of JNI as WARNING or FATAL ERROR text in the output, and a
    // warning leaves the exit status alone, so the text has to be searched as well.
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos);

    // The expected values leave out the prefix. The two refused plays are followed by
    // play-after-throw 1: a Java exception must not stay pending in the driver, or the next call
    // into Java would go wrong.
    EXPECT_EQ(linesStarting(run.output, "sound "),
              (std::vector<std::string>{"open 1", "name java", "play-theme 1", "playing 1",
                                        "paused-playing 0", "resumed-playing 1", "preload-next 1",
                                        "play-next 1", "stopped-playing 0", "play-unreadable 0",
                                        "play-forbidden 0", "play-after-throw 1", "preload-ding 1",
                                        "ids 1,2,3", "play-broken 0"}));
    // The whole list is compared, so order counts. Player 2 is prepared while player 1 still
    // exists, and player 1 is stopped and released before player 2 starts. Players 3 and 4 fail at
    // setDataSource and must still be released. Stream 102 is stopped before the volume change, so
    // only 101 and 103 get 0.75.
    EXPECT_EQ(linesStarting(run.output, "java "),
              (std::vector<std::string>{
                  "SoundPool.new(16, 3, 0)",
                  // Music: volume kept for the next player, pause and resume,
                  // a prepared file taken over, an unreadable one let go.
                  "MediaPlayer#1.setDataSource(\"theme.mp3\")",
                  "MediaPlayer#1.prepare()",
                  "MediaPlayer#1.setLooping(true)",
                  "MediaPlayer#1.setVolume(0.5, 0.5)",
                  "MediaPlayer#1.start()",
                  "MediaPlayer#1.pause()",
                  "MediaPlayer#1.start()",
                  "MediaPlayer#2.setDataSource(\"next.mp3\")",
                  "MediaPlayer#2.prepare()",
                  "MediaPlayer#1.stop()",
                  "MediaPlayer#1.release()",
                  "MediaPlayer#2.setLooping(false)",
                  "MediaPlayer#2.setVolume(0.5, 0.5)",
                  "MediaPlayer#2.start()",
                  "MediaPlayer#2.stop()",
                  "MediaPlayer#2.release()",
                  "MediaPlayer#3.setDataSource(\"music.bad\")",
                  "MediaPlayer#3.release()",
                  "MediaPlayer#4.setDataSource(\"forbidden.mp3\")",
                  "MediaPlayer#4.release()",
                  "MediaPlayer#5.setDataSource(\"theme.mp3\")",
                  "MediaPlayer#5.prepare()",
                  "MediaPlayer#5.setLooping(true)",
                  "MediaPlayer#5.setVolume(0.5, 0.5)",
                  "MediaPlayer#5.start()",
                  // Effects: the app's ids 1, 2, 3 are streams 101, 102, 103.
                  "SoundPool.load(\"pop.wav\", 1)",
                  "SoundPool.play(1, 0.25, 0.25, 1, 0, 1.0)",
                  "SoundPool.load(\"hum.wav\", 1)",
                  "SoundPool.play(2, 0.25, 0.25, 1, -1, 1.0)",
                  "SoundPool.load(\"ding.wav\", 1)",
                  "SoundPool.play(3, 0.25, 0.25, 1, 0, 1.0)",
                  "SoundPool.load(\"broken.bad\", 1)",
                  "SoundPool.stop(102)",
                  "SoundPool.setVolume(101, 0.75, 0.75)",
                  "SoundPool.setVolume(103, 0.75, 0.75)",
                  "SoundPool.stop(103)",
                  "SoundPool.unload(3)",
                  "SoundPool.stop(101)",
                  // Closing the driver lets go of both players.
                  "MediaPlayer#5.stop()",
                  "MediaPlayer#5.release()",
                  "SoundPool.release()",
              }));
    // The two literals join into one string, so exactly one log line is expected: the forbidden
    // file's exception is logged, while the unreadable file adds no line.
    EXPECT_EQ(linesStarting(run.output, "log "),
              std::vector<std::string>{
                  "java: com/ovaleaf/engine/EngineSound.playMusic(Ljava/lang/String;Z)Z threw "
                  "java.lang.SecurityException: no access to forbidden.mp3"});
    EXPECT_EQ(linesStarting(run.output, "done").size(), 1u);
}

}  // namespace
