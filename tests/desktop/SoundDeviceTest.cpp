// The program's sound device: --audio and --mute on the command line, and the
// real mixer heard through SDL's disk driver, which writes what would come
// out of the speakers to a file as it is played (in real time).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "desktop/Options.h"
#include "desktop/Sound.h"
#include "desktop/Window.h"
#include "engine/audio/Audio.h"
#include "host/ScriptRunner.h"
#include "tests/desktop/Child.h"

namespace fs = std::filesystem;
using namespace eng::desktop;
using namespace eng::host;

namespace {

// The mixer's output: 44.1 kHz, 32-bit floats (it mixes in floats, with
// headroom), two channels. Loudness is told in 16-bit steps, as a speaker gets it.
constexpr std::uintmax_t kBytesPerSecond = 44100 * 2 * 4;
constexpr int kFullScale = 32767;

// The samples of `bytes` in 16-bit steps.
std::vector<int> samples(const char* bytes, std::size_t size) {
    std::vector<int> out(size / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
        float f;
        std::memcpy(&f, bytes + 4 * i, 4);
        out[i] = int(std::lround(std::clamp(f, -1.0f, 1.0f) * kFullScale));
    }
    return out;
}

class SoundProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("storybook-sound-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The program, headless and interactive, with SDL's audio driver `driver`.
    std::unique_ptr<Child> start(const std::string& driver) {
        ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        ::setenv("SDL_DISKAUDIOFILE", sound().c_str(), 1);
        auto c = std::make_unique<Child>(std::vector<std::string>{
            STORYBOOK_BIN, "--headless", "--audio", "sdl", "--script", "-", "--no-rec-server",
            "--seed", "3", "--data", (dir / "data").string(), "--trace",
            (dir / "trace.jsonl").string()});
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
        return c;
    }
    std::string sound() const { return (dir / "heard.raw").string(); }
    std::uintmax_t heard() const {
        std::error_code ec;
        auto n = fs::file_size(sound(), ec);
        return ec ? 0 : n;
    }
    // Waits until `seconds` more have been played; false if that takes too long.
    bool playOn(double seconds) {
        auto until = heard() + std::uintmax_t(seconds * kBytesPerSecond);
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (heard() < until) {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // The loudest sample of the next `seconds` played, once the mixer has
    // caught up with the last command.
    int loudestNext(double seconds) {
        if (!playOn(0.25)) return -1;
        std::uintmax_t from = heard() & ~std::uintmax_t(7);
        if (!playOn(seconds)) return -1;
        std::ifstream in(sound(), std::ios::binary);
        in.seekg(std::streamoff(from));
        std::vector<char> bytes(std::size_t(seconds * kBytesPerSecond));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        int loudest = 0;
        for (int s : samples(bytes.data(), std::size_t(in.gcount())))
            loudest = std::max(loudest, std::abs(s));
        return loudest;
    }
    static void send(Child& c, const std::string& command) {
        std::string line;
        ASSERT_TRUE(c.write(command + "\n"));
        ASSERT_TRUE(c.readLine(&line)) << command;
        ASSERT_EQ(line, "ok") << command;
    }

    fs::path dir;
};

}  // namespace

#ifdef ENG_HAVE_SDL_MIXER
// Through the story's first page: its narration sounds; the app in the
// background (music paused, effects stopped) is silent; back in front the
// music plays on; muted, nothing is heard, while the trace still has it all.
TEST_F(SoundProgram, TheMixerIsHeardThroughAStoryPage) {
    auto c = start("disk");
    ASSERT_TRUE(c->started());
    // The second menu of the middle book, its story entry, the first narration clip.
    for (const char* command : {"wait 2", "tap 512 400", "wait 4", "tap 175 380", "wait 4"})
        send(*c, command);
    constexpr int kSilent = 0, kAudible = 1000;
    EXPECT_GT(loudestNext(0.4), kAudible) << "the narration and music";
    send(*c, "background");
    EXPECT_EQ(loudestNext(0.4), kSilent) << "in the background";
    send(*c, "foreground");
    EXPECT_GT(loudestNext(0.4), kAudible) << "the music again";
    send(*c, "mute");
    EXPECT_EQ(loudestNext(0.4), kSilent) << "muted";
    send(*c, "wait 20");  // the next narration clip, unheard
    EXPECT_EQ(loudestNext(0.2), kSilent) << "muted";
    send(*c, "quit");
    EXPECT_EQ(c->finish(), 0) << c->err();
    EXPECT_EQ(c->err().find("audio:"), std::string::npos) << c->err();

    std::ifstream trace(dir / "trace.jsonl");
    std::stringstream all;
    all << trace.rdbuf();
    for (const char* ev :
         {R"("layer":"ZSMS_one")", R"("file":"zsms_1-1-1.mp3")", R"("ev":"music-pause")",
          R"("ev":"effects-stop")", R"("ev":"music-resume")", R"("ev":"audio-mute","muted":true)",
          R"("file":"zsms_1-1-2.mp3")"})
        EXPECT_NE(all.str().find(ev), std::string::npos) << ev;
}

// Home music under the second menu's effects, a story page's narration over
// its music, a game's effects: where they add up, the mix keeps below full
// scale (the first of these clipped 1740 samples), and every part is heard.
TEST_F(SoundProgram, SoundsThatAddUpAreNeverClipped) {
    auto c = start("disk");
    ASSERT_TRUE(c->started());
    // Simulated time in step with the sound heard, a tenth of a second at a time.
    auto play = [&](double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 10)); ++i) {
            send(*c, "wait 0.1");
            ASSERT_TRUE(playOn(0.1));
        }
    };
    struct Part {
        const char* command;
        double seconds;
    } const tour[] = {
        {"wait 0.1", 2.5},
        {"tap 512 400", 2.5},  // the second menu flies out over the music
        {"tap 175 380", 3.0},  // the story's first page narrates
        {"open OVMonsterScene", 1.0},
    };
    for (const Part& p : tour) {
        send(*c, p.command);
        play(p.seconds);
    }
    for (int i = 0; i < 10; ++i) {  // taps about the game: its effects
        send(*c, "tap " + std::to_string(200 + 61 * i) + " " + std::to_string(250 + 37 * i));
        play(0.2);
    }
    send(*c, "quit");
    EXPECT_EQ(c->finish(), 0) << c->err();
    std::ifstream in(sound(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int> heard = samples(bytes.data(), bytes.size());
    ASSERT_GT(heard.size(), std::size_t(44100 * 2 * 10));
    int loudest = 0, atFullScale = 0;
    for (int s : heard) {
        loudest = std::max(loudest, std::abs(s));
        atFullScale += std::abs(s) >= kFullScale;
    }
    EXPECT_EQ(atFullScale, 0);
    EXPECT_GT(loudest, kFullScale / 2) << "the loud moments are still loud";
}

// A device that will not open costs one log line; the app plays on silently.
TEST_F(SoundProgram, ADeviceThatWontOpenLeavesTheAppSilentButRunning) {
    auto c = start("no-such-device");
    ASSERT_TRUE(c->started());
    send(*c, "wait 3");
    send(*c, "quit");
    EXPECT_EQ(c->finish(), 0);
    std::istringstream err(c->err());
    int lines = 0;
    for (std::string line; std::getline(err, line);)
        if (line.rfind("audio:", 0) == 0) {
            ++lines;
            EXPECT_NE(line.find("sdl_mixer did not open"), std::string::npos) << line;
            EXPECT_NE(line.find("sound stays with recording"), std::string::npos) << line;
        }
    EXPECT_EQ(lines, 1) << c->err();
}
#endif

TEST(SoundOptions, AudioNamesTheBuildsDriversAndMuteIsAFlag) {
    Child help({STORYBOOK_BIN, "--help"});
    ASSERT_EQ(help.finish(), 0);
    EXPECT_NE(help.out().find("--audio " + audioChoices()), std::string::npos) << help.out();
    EXPECT_NE(help.out().find("--mute"), std::string::npos);
#ifdef ENG_HAVE_SDL_MIXER
    EXPECT_EQ(audioChoices(), "sdl|none");
#endif
    struct Case {
        std::vector<const char*> argv;
        const char* audio;  // nullptr: refused
        bool mute;
    } cases[] = {
        {{}, "", false},
        {{"--audio", "none", "--mute"}, "none", true},
        {{"--audio=sdl"}, "sdl", false},
        {{"--audio", "alsa"}, nullptr, false},
        {{"--audio"}, nullptr, false},
        {{"--mute=yes"}, nullptr, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"storybook"};
        argv.insert(argv.end(), c.argv.begin(), c.argv.end());
        Options o;
        std::string error;
        bool ok = parseOptions(int(argv.size()), argv.data(), &o, &error);
        if (c.audio && std::string(c.audio) == "sdl" && !isAudioChoice("sdl")) continue;
        ASSERT_EQ(ok, c.audio != nullptr) << error;
        if (!ok) continue;
        EXPECT_EQ(o.audio, c.audio);
        EXPECT_EQ(o.mute, c.mute);
    }
}

// The host's side of the M key, straight to the sound.
class MuteHost : public ScriptHost {
  public:
    void step(float) override {}
    void touchDown(eng::Vec2) override {}
    void touchMove(eng::Vec2) override {}
    void touchUp(eng::Vec2) override {}
    void back() override {}
    bool shot(const std::string&, std::string*) override { return false; }
    std::string dump(bool) override { return ""; }
    bool writeDump(const std::string&, const std::string&, std::string*) override { return false; }
    bool finished() const override { return false; }
    void toggleMute() override { eng::desktop::toggleMute(); }
};

TEST(SoundWindow, TheMKeyTogglesMute) {
    eng::Audio& audio = eng::Audio::shared();
    MuteHost host;
    WindowInput input(host);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_m;
    input.handle(e, {800, 600}, {800, 600});
    EXPECT_TRUE(audio.muted());
    e.key.repeat = 1;  // held down: once
    input.handle(e, {800, 600}, {800, 600});
    EXPECT_TRUE(audio.muted());
    e.key.repeat = 0;
    input.handle(e, {800, 600}, {800, 600});
    EXPECT_FALSE(audio.muted());
    EXPECT_FALSE(input.quit());
}
