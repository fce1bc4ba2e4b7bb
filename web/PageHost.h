#pragma once
// The web page's host: the files (the pack in /pack, the writable folder in
// /data, kept in IndexedDB), the random seed, the trace, the canvas, sound,
// input and the browser's frame loop; and the headless program's automation
// interface, line by line (storybook.command in page/page.js).
//
// A page with the setting "script" is driven like `storybook --headless
// --script -`: time moves only by the commands, so a script plays the same
// frames as on the desktop. Otherwise each browser frame advances the app by
// the real time that passed.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Screen.h"
#include "engine/render/web/CanvasContext.h"
#include "host/ScreenOpener.h"
#include "host/ScreenTable.h"
#include "host/ScriptRunner.h"
#include "web/PageJava.h"
#include "web/PageOptions.h"

class StoryApplication;

namespace eng::web {

class PageHost : public host::ScriptHost {
  public:
    static constexpr const char* kCanvas = "#canvas";
    static constexpr const char* kPack = "/pack";
    static constexpr const char* kData = "/data";

    explicit PageHost(PageOptions options);
    ~PageHost() override;
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Files, seed, trace, canvas and input; false with `error`.
    bool setUp(std::string* error);
    // Sound, the Java side, the app (its first scene), the frame loop.
    void start();

    // One line of the automation interface, answered as `--script -` answers
    // it: "ok", the command's answer, or "error: line N: ...". `shot NAME`
    // answers the frame as a PNG data URL.
    std::string command(const std::string& line);
    // Delivers what the network answered; true once the recommendation fetch
    // has posted, nothing is in flight and every answer was delivered.
    bool netSettled();
    // The trace's events from the `from`th on, as JSON lines.
    std::string trace(size_t from) const;
    // The page's own frames from the `from`th on (the oldest kept first), as a
    // JSON array of [index, start ms, ms spent, whether the last screen was
    // held]: what the program spent on each, the browser's drawing left out.
    std::string frames(size_t from) const;

    PageJava& java() { return java_; }
    const PageOptions& options() const { return options_; }

    // ScriptHost
    void step(float dt) override;
    void touchDown(Vec2 p) override;
    void touchMove(Vec2 p) override;
    void touchUp(Vec2 p) override;
    void back() override;
    bool shot(const std::string& name, std::string* error) override;
    std::string dump(bool oneLine) override;
    bool writeDump(const std::string& name, const std::string& json, std::string* error) override;
    bool finished() const override;
    bool openScreen(const std::string& name, std::string* error) override;
    void setBackground(bool background) override;
    void toggleMute() override;

    // Input from the page: a point in CSS pixels from the canvas's top left.
    void pointerDown(double x, double y);
    void pointerMove(double x, double y);
    void pointerUp(double x, double y);

    // The browser's frame.
    void frame();

  private:
    void layOut();
    Vec2 toDesign(double x, double y) const;
    void attachInput();

    PageOptions options_;
    PageJava java_;
    Ref<CanvasContext> canvas_;
    std::unique_ptr<Screen> screen_;
    std::unique_ptr<StoryApplication> app_;
    host::ScriptRunner runner_;
    int line_ = 0;
    host::ScreenOpener opener_{"page"};
    bool background_ = false;
    bool pointerDown_ = false;
    bool dirty_ = true;  // a scripted page draws only when a command changed something
    bool closed_ = false;
    double lastFrame_ = 0;  // ms
    double lastSync_ = 0;   // ms
    double cssWidth_ = 0, cssHeight_ = 0;
    std::string lastShot_;
    struct FrameTime {
        double start, ms;
        bool held;
    };
    static constexpr size_t kFramesKept = 1200;  // 20 s at 60 a second
    std::vector<FrameTime> frameTimes_;          // a ring of the last ones
    size_t framesMade_ = 0;
};

}  // namespace eng::web
