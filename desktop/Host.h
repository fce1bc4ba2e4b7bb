#pragma once
// The desktop host of one run: files, random seed, trace and design canvas set
// from the options, the app started, and the drawing set up — a window's screen,
// or (headless) an EGL screen made only when a picture is first asked for.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Options.h"
#include "desktop/Recorder.h"
#include "engine/render/Screen.h"
#include "engine/scene/Graphics.h"
#include "host/ScreenOpener.h"
#include "host/ScreenTable.h"
#include "host/ScriptRunner.h"

namespace eng::desktop {

class Host : public host::ScriptHost {
  public:
    explicit Host(Options options);
    ~Host() override;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Files, seed, trace and canvas; false with `error` (e.g. the trace file
    // cannot be opened).
    bool setUp(std::string* error);
    // Opens the sound device and starts the app (its first scene). With --record
    // the network settles first, so a replay sees the same answers at the same
    // frame; with --open the screen replaces the home menu once that is up.
    // (So does an open command that comes before it.)
    void start();

    const Options& options() const { return options_; }
    // The window's screen (window mode); headless runs make their own lazily.
    void setScreen(std::unique_ptr<Screen> screen);
    // The screen, making the headless one on first use; null (logged) if impossible.
    Screen* screen();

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
    bool inBackground() const { return background_; }

  private:
    // Stands in as the graphics until the headless screen exists.
    struct LazyGraphics : Graphics {
        Host* host;
        bool renderOffscreen(int w, int h, Color4F clear,
                             const std::function<void(Drawer&)>& content,
                             std::vector<uint8_t>* out) override;
        bool renderToTexture(int w, int h, Color4F clear,
                             const std::function<void(Drawer&)>& content,
                             Ref<Texture>& picture) override;
        bool holds(const Texture& picture) override;
        bool captureFrame(int* w, int* h, std::vector<uint8_t>* out) override;
    };
    std::string shotPath(const std::string& name, const char* ext) const;

    Options options_;
    std::FILE* trace_ = nullptr;
    std::unique_ptr<Screen> screen_;
    bool screenFailed_ = false;
    LazyGraphics lazy_;
    Recorder recorder_;
    host::ScreenOpener opener_{"host", [this](const std::string& name) { recorder_.command("open " + name); }};
    bool background_ = false;
};

}  // namespace eng::desktop
