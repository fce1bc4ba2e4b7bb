// A session played as in the window (mouse and key events, frames of uneven
// real-time length, a trip to the background) and recorded with --record; the
// recording played headless repeats it frame for frame: the same trace.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "desktop/Host.h"
#include "desktop/RecServer.h"
#include "desktop/Recorder.h"
#include "desktop/Window.h"
#include "tests/desktop/Child.h"
#include "tools/httpd/LoopbackServer.h"

namespace fs = std::filesystem;
using namespace eng;
using namespace eng::desktop;
using namespace eng::host;

namespace {

SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION)
        e.motion.x = x, e.motion.y = y;
    else
        e.button.x = x, e.button.y = y, e.button.button = SDL_BUTTON_LEFT;
    return e;
}
SDL_Event key(SDL_Keycode k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    return e;
}
SDL_Event windowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// The trace's lines, each simulated moment's lines in a fixed order: the
// fetch's worker thread writes its lines at the launch moment as it runs.
std::vector<std::string> traceLines(const fs::path& file) {
    std::map<std::string, std::vector<std::string>> byTime;
    std::vector<std::string> times;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("\"t\":");
        std::string t =
            at == std::string::npos ? "" : line.substr(at, line.find_first_of(",}", at) - at);
        if (!byTime.count(t)) times.push_back(t);
        byTime[t].push_back(line);
    }
    std::vector<std::string> lines;
    for (const std::string& t : times) {
        std::sort(byTime[t].begin(), byTime[t].end());
        lines.insert(lines.end(), byTime[t].begin(), byTime[t].end());
    }
    return lines;
}

class RecordReplay : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("storybook-record-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // One recommendation server for both runs, so their answers are the same.
        ASSERT_TRUE(server.start());
        std::string base = server.url("");
        httpd::Reply list = httpd::Reply::text(RecServer::sampleAnswer(base));
        list.contentType = "application/json";
        server.route(RecServer::kListPath, list);
        httpd::Reply picture = httpd::Reply::text(RecServer::samplePicture());
        picture.contentType = "image/png";
        server.route(RecServer::kPicturePath, picture);
    }
    void TearDown() override {
        server.stop();
        fs::remove_all(dir);
    }

    // Frames of uneven length, as a window's real-time steps come.
    void frames(Host& host, double seconds) {
        static const float kSteps[] = {0.0167f, 0.0151f, 0.0203f, 0.0166f, 0.0349f, 0.0133f};
        for (double t = 0; t < seconds; t += kSteps[next % 6]) host.step(kSteps[next++ % 6]);
    }
    void events(WindowInput& input, std::initializer_list<SDL_Event> list) {
        for (const SDL_Event& e : list) input.handle(e, {1024, 768}, {1024, 768});
    }

    fs::path dir;
    httpd::Server server;
    size_t next = 0;
};

}  // namespace

TEST_F(RecordReplay, AWindowSessionPlaysAgainHeadlessFrameForFrame) {
    Options o;
    o.headless = true;  // no display here; the frames and events are the window's
    o.seed = 11;
    o.data = (dir / "data").string();
    o.trace = (dir / "recorded.jsonl").string();
    o.record = (dir / "session.txt").string();
    o.recServer = server.url("");
    {
        std::string error;
        RecServer rec;
        ASSERT_TRUE(rec.start(o, &error)) << error;
        Host host(o);
        ASSERT_TRUE(host.setUp(&error)) << error;
        host.start();
        WindowInput input(host);
        frames(host, 1.6);  // the home menu and the tile: a tap on its picture
        events(input, {mouse(SDL_MOUSEBUTTONDOWN, 300, 500)});
        frames(host, 0.05);
        events(input, {mouse(SDL_MOUSEMOTION, 303, 497), mouse(SDL_MOUSEBUTTONUP, 303, 497)});
        frames(host, 0.6);
        // The centred book (window y runs down): its second menu.
        events(input, {mouse(SDL_MOUSEBUTTONDOWN, 512, 384), mouse(SDL_MOUSEBUTTONUP, 512, 384)});
        frames(host, 4.0);
        events(input, {mouse(SDL_MOUSEBUTTONDOWN, 871, 368), mouse(SDL_MOUSEBUTTONUP, 871, 368)});
        frames(host, 1.0);  // the bubble game
        events(input, {key(SDLK_ESCAPE)});
        frames(host, 1.0);  // its pause dialog stands
        events(input,
               {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), windowEvent(SDL_WINDOWEVENT_MINIMIZED)});
        frames(host, 0.5);
        events(input, {windowEvent(SDL_WINDOWEVENT_RESTORED)});
        frames(host, 0.3);
        events(input, {key(SDLK_BACKSPACE)});  // to the story's menu
        frames(host, 2.0);
    }
    std::string script;
    {
        std::ifstream in(dir / "session.txt");
        script.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_EQ(script.rfind("# storybook recording", 0), 0u) << script;
    EXPECT_NE(script.find("# options: --seed 11 --size 1024x768"), std::string::npos);
    for (const char* line : {"\nnet\n", "\nstep 0.0167\n", "\ndown 300 268\n", "\nup 303 271\n",
                             "\nback\n", "\nbackground\n", "\nforeground\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line << " in\n" << script;

    // The same options and a fresh data folder, headless.
    fs::remove_all(dir / "data");
    Child replay({STORYBOOK_BIN, "--headless", "--script", (dir / "session.txt").string(), "--seed",
                  "11", "--data", (dir / "data").string(), "--trace",
                  (dir / "replayed.jsonl").string(), "--rec-server", server.url("")});
    ASSERT_TRUE(replay.started());
    ASSERT_EQ(replay.finish(), 0) << replay.err();

    std::vector<std::string> recorded = traceLines(dir / "recorded.jsonl");
    std::vector<std::string> replayed = traceLines(dir / "replayed.jsonl");
    ASSERT_GT(recorded.size(), 40u);
    auto scenes = [](const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines)
            if (l.find("\"ev\":\"scene\"") != std::string::npos) s += l + "\n";
        return s;
    };
    EXPECT_EQ(scenes(replayed), scenes(recorded));
    EXPECT_NE(scenes(recorded).find("OVBubbleScene"), std::string::npos);
    // The session did what it was played for: the tile's download, the background.
    std::string all;
    for (const auto& l : recorded) all += l + "\n";
    for (const char* what : {"sendMSG_downApp", "\"music-pause\"", "\"music-resume\""})
        EXPECT_NE(all.find(what), std::string::npos) << what;
    ASSERT_EQ(replayed.size(), recorded.size());
    for (size_t i = 0; i < recorded.size(); ++i)
        ASSERT_EQ(replayed[i], recorded[i]) << "line " << i;
}

namespace {

// What a script drives, written down: each frame's length and each input.
class Log : public ScriptHost {
  public:
    void step(float dt) override { seen.push_back("step " + Recorder::exact(dt)); }
    void touchDown(Vec2 p) override { seen.push_back("down " + at(p)); }
    void touchMove(Vec2 p) override { seen.push_back("move " + at(p)); }
    void touchUp(Vec2 p) override { seen.push_back("up " + at(p)); }
    void back() override { seen.push_back("back"); }
    bool shot(const std::string&, std::string*) override { return true; }
    std::string dump(bool) override { return ""; }
    bool writeDump(const std::string&, const std::string&, std::string*) override { return true; }
    bool finished() const override { return false; }
    static std::string at(Vec2 p) { return Recorder::exact(p.x) + " " + Recorder::exact(p.y); }
    std::vector<std::string> seen;
};

}  // namespace

TEST(Recorder, WritesFramesAsWaitsOrStepsAndReadsBackToTheSameFloats) {
    fs::path file =
        fs::temp_directory_path() / ("storybook-recorder-" + std::to_string(::getpid()));
    Options o;
    o.seed = 5;
    o.tablet = true;
    o.installed = {"com.example.a"};
    o.movieSeconds = 2.5;
    std::vector<std::string> played;  // what the recorder was told, as a Log would see it
    {
        Recorder r;
        std::string error;
        ASSERT_TRUE(r.open(file.string(), o, &error)) << error;
        auto frame = [&](float dt) {
            r.step(dt);
            played.push_back("step " + Recorder::exact(dt));
        };
        for (int i = 0; i < 90; ++i) frame(ScriptRunner::kFrame);
        r.touch("down", {100.123456f, 200.5f});
        played.push_back("down " + Log::at({100.123456f, 200.5f}));
        for (float dt : {0.0123456789f, 0.0123456789f, 0.0123456789f, 0.25f}) frame(dt);
        r.command("back");
        played.push_back("back");
        frame(ScriptRunner::kFrame);
    }
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove(file);
    EXPECT_NE(text.find("# options: --seed 5 --size 1024x768 --tablet --installed com.example.a "
                        "--movie 2.5\n"),
              std::string::npos)
        << text;
    std::string body = text.substr(text.find("\nwait"));
    EXPECT_EQ(body,
              "\nwait 1.5\ndown 100.12346 200.5\nstep 0.012345679 3\nstep 0.25\nback\n"
              "wait 0.0166667\n");
    // Played back, the frames and inputs are the very same floats.
    Log log;
    ScriptRunner runner(log);
    std::istringstream script(text);
    std::ostringstream out;
    ASSERT_EQ(runner.run(script, out, false), 0) << runner.error();
    EXPECT_EQ(log.seen, played);
}
