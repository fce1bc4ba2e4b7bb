/*
 * Exercises the Audio front end from the caller's side and checks what reaches the driver below
 * it, the trace and the log. Most tests run on a RecordingDriver, which notes requests instead of
 * making sound; the later ones swap in the Java driver over an in-process method table and, where
 * it is built in, SDL_mixer on a dummy device. The fixture writes a good, an empty and an
 * undecodable sound file into a folder of its own and makes that the search path. Audio, Files,
 * Trace and Java are shared by the whole program, so a test that changes them relies on TearDown
 * to put them back.
 */
#include "engine/audio/Audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/assets/Files.h"
#include "engine/audio/java/JavaSoundDriver.h"
#include "engine/audio/recording/RecordingDriver.h"
#ifdef ENG_HAVE_SDL_MIXER
#include "engine/audio/sdl_mixer/SdlMixerDriver.h"
#endif
#include "engine/base/Log.h"
#include "engine/java/Java.h"
#include "engine/java/table/JavaTable.h"
#include "engine/trace/Trace.h"

namespace fs = std::filesystem;
using eng::Audio;
using eng::Files;
using eng::RecordingDriver;
using eng::Trace;

namespace {

// A short mono 16-bit tone, enough for any decoder to accept.
std::string wavBytes(int samples = 4410) {
    // Writes the lowest byte first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s += char(v & 0xff);
        s += char(v >> 8);
    };
    std::string s = "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 36 bytes of header plus the data. For 4410
    // samples that is 36 + 8820 = 8856, in a file of 8864 bytes.
    u32(s, 36 + samples * 2);
    s += "WAVEfmt ";
    // A 16-byte format block: PCM, one channel, 22050 samples a second, 44100 bytes a second, 2
    // bytes per sample frame, 16 bits. The byte rate must stay rate times frame size if either is
    // changed.
    u32(s, 16);
    u16(s, 1);
    u16(s, 1);
    u32(s, 22050);
    u32(s, 44100);
    u16(s, 2);
    u16(s, 16);
    s += "data";
    u32(s, samples * 2);
    // A step of 0.1 radian per sample makes about 351 Hz, and 4410 samples last 0.2 s.
    for (int i = 0; i < samples; ++i) u16(s, uint16_t(int16_t(8000 * std::sin(i * 0.1))));
    return s;
}

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders, which TearDown deletes.
        dir_ = fs::temp_directory_path() /
               ("audio-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        put("tone.wav", wavBytes());
        put("empty.mp3", "");
        // Present and not empty, but no valid Ogg stream: this reaches a real decoder and fails
        // there, while the empty file can be turned down without decoding.
        put("noise.ogg", std::string(2000, '\x5a'));
        Files::shared().setSearchPaths({dir_.string()});
        Files::shared().resetMisses();
        Trace::shared().clear();
        auto rec = std::make_unique<RecordingDriver>();
        // The plain pointer is taken before ownership moves to Audio. It lets the tests look
        // inside the driver.
        rec_ = rec.get();
        Audio::shared().setDriver(std::move(rec));
        // Added after the driver is set, so logs_ starts without any lines from the set-up. Some
        // tests count lines exactly.
        logId_ = eng::logging::addListener([this](const std::string& l) { logs_.push_back(l); });
    }
    // Volumes and the mute flag belong to Audio and outlive a driver, so they are reset
    // separately. The listener goes first because it writes into this fixture.
    void TearDown() override {
        eng::logging::removeListener(logId_);
        Audio::shared().setDriver(nullptr);
        Audio::shared().setMusicVolume(1);
        Audio::shared().setEffectsVolume(1);
        Audio::shared().setMuted(false);
        eng::Java::shared().setBackend(nullptr);
        fs::remove_all(dir_);
    }
    void put(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // put() returns.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    bool logged(const std::string& part) const {
        for (auto& l : logs_)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    // Owned by Audio and valid only while that driver is the current one. A test that installs
    // another recording driver has to point this at the new one before using it again.
    RecordingDriver* rec_ = nullptr;
    std::vector<std::string> logs_;
    int logId_ = 0;
};

TEST_F(AudioTest, MusicStatesAndTrace) {
    Audio& a = Audio::shared();
    EXPECT_STREQ(a.driverName(), "recording");
    a.playMusic("tone.wav", true);
    EXPECT_TRUE(a.isMusicPlaying());
    // The driver receives the full path found by the search, while the trace keeps the name as the
    // caller gave it.
    EXPECT_EQ(rec_->music(), path("tone.wav"));
    EXPECT_TRUE(rec_->musicLoops());
    a.pauseMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.resumeMusic();
    EXPECT_TRUE(a.isMusicPlaying());
    a.stopMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.playMusic("tone.wav", false);
    EXPECT_FALSE(rec_->musicLoops());

    auto ev = Trace::shared().events();
    std::vector<std::string> kinds;
    for (auto& e : ev) kinds.push_back(e.ev);
    // One event per call, in call order, so the two plays are at 0 and 4. The isMusicPlaying()
    // queries leave no event.
    EXPECT_EQ(kinds, (std::vector<std::string>{"music", "music-pause", "music-resume", "music-stop",
                                               "music"}));
    EXPECT_EQ(ev[0].str("file"), "tone.wav");
    EXPECT_EQ(ev[0].fields["loop"], true);
    EXPECT_EQ(ev[4].fields["loop"], false);
    EXPECT_EQ(Files::shared().missCount(), 0);
}

TEST_F(AudioTest, EffectsIdsStopAndUnload) {
    Audio& a = Audio::shared();
    a.preloadEffect("tone.wav");
    EXPECT_EQ(rec_->loadedEffects().count(path("tone.wav")), 1u);
    unsigned one = a.playEffect("tone.wav");
    // Played as a loop, so it is still sounding when its file is unloaded below.
    unsigned two = a.playEffect("tone.wav", true);
    EXPECT_NE(one, 0u);
    EXPECT_NE(one, two);
    a.stopEffect(one);
    EXPECT_EQ(rec_->sounding().count(one), 0u);
    EXPECT_EQ(rec_->sounding().count(two), 1u);
    a.unloadEffect("tone.wav");
    EXPECT_TRUE(rec_->loadedEffects().empty());
    // Unloading also ends the sounds made from that file: the loop was never stopped by its id.
    EXPECT_TRUE(rec_->sounding().empty());
    a.playEffect("tone.wav");
    a.stopAllEffects();
    EXPECT_TRUE(rec_->sounding().empty());
    // Three plays, the last one after the unload and without a new preload. Only stopAllEffects()
    // counts as "effects-stop"; stopping one id and unloading do not.
    EXPECT_EQ(Trace::shared().count("effect"), 3u);
    EXPECT_EQ(Trace::shared().count("effects-stop"), 1u);
    EXPECT_EQ(Trace::shared().events("effect")[0].str("file"), "tone.wav");
}

// Missing files are counted and logged; empty ones are logged as undecodable.
// Neither disturbs the music that was already playing.
TEST_F(AudioTest, BadFilesAreLoggedAndIgnored) {
    Audio& a = Audio::shared();
    a.playMusic("tone.wav");
    a.playMusic("nothere.mp3");
    EXPECT_EQ(rec_->music(), path("tone.wav"));
    EXPECT_EQ(a.playEffect("missing.wav"), 0u);
    a.preloadEffect("gone.wav");
    a.preloadMusic("gone.mp3");
    // One miss for each of the four calls with a missing file; preloading counts just as playing
    // does.
    EXPECT_EQ(Files::shared().missCount(), 4);
    EXPECT_TRUE(logged("no music file \"nothere.mp3\""));
    EXPECT_TRUE(logged("no effect file \"missing.wav\""));

    // The empty file is found, so it adds no miss. It is refused one step later, by the driver,
    // and 0 again means that nothing sounds.
    EXPECT_EQ(a.playEffect("empty.mp3"), 0u);
    a.playMusic("empty.mp3");
    EXPECT_EQ(Files::shared().missCount(), 4);
    EXPECT_TRUE(logged("cannot play effect \"empty.mp3\""));
    EXPECT_TRUE(logged("cannot play music \"empty.mp3\""));
    EXPECT_TRUE(a.isMusicPlaying());
    // Failed requests are traced too: event 0 is the good play, 1 the missing file, 2 the empty
    // one.
    EXPECT_EQ(Trace::shared().events("music")[1].str("error"), "missing");
    EXPECT_EQ(Trace::shared().events("music")[2].str("error"), "undecodable");
    a.unloadEffect("never-loaded.wav");  // no miss: nothing was asked to sound
    EXPECT_EQ(Files::shared().missCount(), 4);
}

TEST_F(AudioTest, VolumesClampAndSurviveADriverChange) {
    Audio& a = Audio::shared();
    struct Case {
        // Values outside 0 to 1 go to the nearer end, and NaN becomes full volume. The last case
        // leaves 0.5 behind, which the new driver below must receive.
        float in, expect;
    } cases[] = {{0.25f, 0.25f}, {-1.0f, 0.0f}, {7.0f, 1.0f}, {NAN, 1.0f}, {0.5f, 0.5f}};
    for (auto c : cases) {
        a.setMusicVolume(c.in);
        a.setEffectsVolume(c.in);
        EXPECT_FLOAT_EQ(a.musicVolume(), c.expect) << c.in;
        // Music is read back from Audio and effects from the driver, so the clamped value is seen
        // on both sides.
        EXPECT_FLOAT_EQ(rec_->effectsVolume(), c.expect) << c.in;
    }
    auto next = std::make_unique<RecordingDriver>();
    RecordingDriver* fresh = next.get();
    a.setDriver(std::move(next));
    rec_ = fresh;
    EXPECT_FLOAT_EQ(fresh->musicVolume(), 0.5f);
    EXPECT_FLOAT_EQ(fresh->effectsVolume(), 0.5f);
}

TEST_F(AudioTest, StartPicksNamedDriverOrKeepsCurrent) {
    Audio& a = Audio::shared();
    EXPECT_FALSE(a.start("no-such-driver"));
    // The address is compared, not the name: a failed start must leave the very same driver in
    // place.
    EXPECT_EQ(&a.driver(), rec_);
    EXPECT_TRUE(a.start("recording"));
    // From here the current driver may be a new object, so it is checked by name and not through
    // rec_.
    EXPECT_STREQ(a.driverName(), "recording");
    EXPECT_EQ(Audio::driverNames().back(), "recording");
}

// Muted, the driver hears volume 0 while the app's volumes and every call
// (and its trace) go on as before; a driver opened while muted starts muted.
TEST_F(AudioTest, MuteSilencesTheDriverNotTheCalls) {
    Audio& a = Audio::shared();
    a.setMusicVolume(0.6f);
    a.setMuted(true);
    EXPECT_TRUE(a.muted());
    EXPECT_FLOAT_EQ(rec_->musicVolume(), 0.0f);
    EXPECT_FLOAT_EQ(rec_->effectsVolume(), 0.0f);
    a.setEffectsVolume(0.3f);
    // A volume set while muted is remembered but not passed on. It reaches the driver when the
    // mute ends, as 0.3 does below.
    EXPECT_FLOAT_EQ(rec_->effectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(a.effectsVolume(), 0.3f);
    a.playMusic("tone.wav");
    EXPECT_NE(a.playEffect("tone.wav"), 0u);
    EXPECT_EQ(Trace::shared().count("music"), 1u);
    EXPECT_EQ(Trace::shared().count("effect"), 1u);

    auto next = std::make_unique<RecordingDriver>();
    rec_ = next.get();
    a.setDriver(std::move(next));
    // The new driver must not hear the remembered 0.6, not even at its start, or changing drivers
    // would break the silence.
    EXPECT_FLOAT_EQ(rec_->musicVolume(), 0.0f);
    a.setMuted(false);
    EXPECT_FLOAT_EQ(rec_->musicVolume(), 0.6f);
    EXPECT_FLOAT_EQ(rec_->effectsVolume(), 0.3f);
    auto mutes = Trace::shared().events("audio-mute");
    // Two events for two setMuted() calls; installing a driver while muted adds none.
    ASSERT_EQ(mutes.size(), 2u);
    EXPECT_EQ(mutes[0].fields["muted"], true);
    EXPECT_EQ(mutes[1].fields["muted"], false);
}

// The Java side's players through the Java-call facility (here its in-process
// table; tests/bridge runs the real class in a JVM).
TEST_F(AudioTest, JavaDriverCallsTheSoundClassWithItsIds) {
    Audio& a = Audio::shared();
    // No sound class: one line, and the recording driver stays.
    EXPECT_FALSE(a.start("java"));
    EXPECT_EQ(&a.driver(), rec_);
    // Exactly one line, so a failed start gives its reason and the driver that remains together.
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(
        logs_[0].find("audio: java did not open (no Java class com/ovaleaf/engine/EngineSound)"),
        std::string::npos)
        << logs_[0];
    EXPECT_NE(logs_[0].find("sound stays with recording"), std::string::npos) << logs_[0];

    auto table = std::make_unique<eng::JavaTable>();
    // Java takes ownership of the table. This pointer lets the test add and remove methods while
    // it is in use.
    eng::JavaTable* t = table.get();
    eng::Java::shared().setBackend(std::move(table));
    std::vector<std::string> calls;
    // The "open" handler reads this by reference at each call, so setting it later changes the
    // answer without registering the method again.
    bool opens = false;
    const char* sigs[][2] = {{"open", "()Z"},
                             {"close", "()V"},
                             {"playMusic", "(Ljava/lang/String;Z)Z"},
                             {"stopMusic", "()V"},
                             {"pauseMusic", "()V"},
                             {"resumeMusic", "()V"},
                             {"preloadMusic", "(Ljava/lang/String;)Z"},
                             {"isMusicPlaying", "()Z"},
                             {"setMusicVolume", "(F)V"},
                             {"playEffect", "(Ljava/lang/String;ZI)Z"},
                             {"stopEffect", "(I)V"},
                             {"stopAllEffects", "()V"},
                             {"preloadEffect", "(Ljava/lang/String;)Z"},
                             {"unloadEffect", "(Ljava/lang/String;)V"},
                             {"setEffectsVolume", "(F)V"}};
    // Makes the handler for one method. The name is copied because the parameter ends with this
    // call, while `calls` and `opens` are locals of the test that the handlers refer to.
    auto record = [&](std::string name) {
        return [&, name](const eng::JavaArgs& args) {
            std::string line = name;
            for (auto& v : args)
                line += " " + (v.isText()     ? fs::path(v.text()).filename().string()
                               : v.isFlag()   ? std::string(v.flag() ? "true" : "false")
                               : v.isNumber() ? std::to_string(v.number())
                                              : std::to_string(v.decimal()).substr(0, 4));
            calls.push_back(line);
            if (name == "open") return opens;
            // Says yes to everything except playing noise.ogg, which stands for a file that the
            // Java player refuses.
            return !(name == "playEffect" && args[0].text().ends_with("noise.ogg"));
        };
    };
    for (auto& [name, sig] : sigs) t->add(eng::JavaSoundDriver::kClass, name, sig, record(name));
    // A method short, or the Java side saying no: one line each.
    t->remove(eng::JavaSoundDriver::kClass, "stopEffect", "(I)V");
    logs_.clear();
    // The missing method is noticed before "open" is called: the list at the end has just two
    // "open" lines, one refused and one accepted, and none from this attempt.
    EXPECT_FALSE(a.start("java"));
    ASSERT_EQ(logs_.size(), 1u);
    EXPECT_NE(logs_[0].find("EngineSound lacks stopEffect(I)V)"), std::string::npos) << logs_[0];
    t->add(eng::JavaSoundDriver::kClass, "stopEffect", "(I)V", record("stopEffect"));
    EXPECT_FALSE(a.start("java"));
    // The refused "open" adds the second line; logs_ was not cleared in between.
    EXPECT_EQ(logs_.size(), 2u);
    opens = true;
    ASSERT_TRUE(a.start("java"));
    EXPECT_STREQ(a.driverName(), "java");

    a.setMuted(true);
    a.setMuted(false);
    a.playMusic("tone.wav", false);
    EXPECT_TRUE(a.isMusicPlaying());
    a.pauseMusic();
    a.resumeMusic();
    a.preloadMusic("tone.wav");
    a.stopMusic();
    a.preloadEffect("tone.wav");
    unsigned one = a.playEffect("tone.wav", true);
    // The refused effect returns 0 to the caller but has used up number 2, so the next one gets 3.
    // Ids are therefore not reused even after a failure.
    unsigned none = a.playEffect("noise.ogg");
    unsigned two = a.playEffect("tone.wav");
    a.stopEffect(one);
    a.stopEffect(none);  // nothing to stop: not passed on
    a.setEffectsVolume(0.5f);
    a.unloadEffect("tone.wav");
    a.stopAllEffects();
    // Dropping the driver is what sends "close", so it has to happen before the list is compared.
    a.setDriver(nullptr);
    EXPECT_EQ(one, 1u);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(two, 3u);
    // The first pair of volume calls comes from the start itself, which hands the current volumes
    // to the new driver; the next two pairs are the mute and its end. "isMusicPlaying" appears
    // once, for the one query made.
    EXPECT_EQ(calls, (std::vector<std::string>{"open",
                                               "open",
                                               "setMusicVolume 1.00",
                                               "setEffectsVolume 1.00",
                                               "setMusicVolume 0.00",
                                               "setEffectsVolume 0.00",
                                               "setMusicVolume 1.00",
                                               "setEffectsVolume 1.00",
                                               "playMusic tone.wav false",
                                               "isMusicPlaying",
                                               "pauseMusic",
                                               "resumeMusic",
                                               "preloadMusic tone.wav",
                                               "stopMusic",
                                               "preloadEffect tone.wav",
                                               "playEffect tone.wav true 1",
                                               "playEffect noise.ogg false 2",
                                               "playEffect tone.wav false 3",
                                               "stopEffect 1",
                                               "setEffectsVolume 0.50",
                                               "unloadEffect tone.wav",
                                               "stopAllEffects",
                                               "close"}));
}

#ifdef ENG_HAVE_SDL_MIXER
TEST_F(AudioTest, SdlMixerOnTheDummyDevice) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    Audio& a = Audio::shared();
    // A machine where SDL audio cannot open skips the test and does not fail it.
    if (!a.start("sdl_mixer")) GTEST_SKIP() << "SDL audio does not open here";
    EXPECT_STREQ(a.driverName(), "sdl_mixer");
    a.preloadMusic("tone.wav");
    a.playMusic("tone.wav", true);
    EXPECT_TRUE(a.isMusicPlaying());
    a.pauseMusic();
    EXPECT_FALSE(a.isMusicPlaying());
    a.resumeMusic();
    EXPECT_TRUE(a.isMusicPlaying());
    a.stopMusic();
    EXPECT_FALSE(a.isMusicPlaying());

    unsigned id = a.playEffect("tone.wav", true);
    EXPECT_NE(id, 0u);
    a.setEffectsVolume(0.3f);
    a.unloadEffect("tone.wav");  // frees samples that are still sounding
    // The id is stale by now, since its samples were freed while looping. Stopping it must still
    // be harmless.
    a.stopEffect(id);

    logs_.clear();
    a.playMusic("noise.ogg");
    EXPECT_EQ(a.playEffect("noise.ogg"), 0u);
    EXPECT_TRUE(logged("cannot decode"));
    // The earlier music was stopped above, so nothing plays once the undecodable file is refused.
    EXPECT_FALSE(a.isMusicPlaying());
    // noise.ogg was found and only failed to decode, which is not a miss.
    EXPECT_EQ(Files::shared().missCount(), 0);
    a.setDriver(nullptr);
    // Without a driver Audio falls back to the recording one, so calls made later still have a
    // receiver.
    EXPECT_STREQ(a.driverName(), "recording");
}
#endif

}  // namespace
