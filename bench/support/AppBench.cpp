/*
 * Configures the shared director, files, sound and settings, then makes the GL screen that screens
 * are timed on. enter() and leave() swap scenes on that director, step once and draw. Both use the
 * screen unchecked, so call them only when ok() is true.
 */
#include "bench/support/AppBench.h"

#include <time.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "engine/assets/Files.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/storage/Settings.h"

namespace eng::bench {

namespace fs = std::filesystem;

App::App() {
    logging::setEcho(false);
    Director& d = Director::shared();
    d.reset();
    d.setDesignResolution({1024, 768}, ResolutionPolicy::ExactFit);
    // The random number keeps runs going on at the same time out of each other's folder, which the
    // destructor deletes whole.
    dir_ = (fs::temp_directory_path() /
            ("storybook-bench-" + std::to_string(std::random_device{}())))
               .string();
    fs::create_directories(dir_);
    Files::shared().setSearchPaths({STORYBOOK_ASSET_DIR});
    Files::shared().setWritableDir(dir_);
    Audio::shared().start("recording");
    Settings::shared().setPath(dir_ + "/settings.json");
    Settings::shared().reset();
    Random::shared().seed(1);
    java_.install();
    context_ = HeadlessContext::create({1024, 768});
    if (context_) screen_ = std::make_unique<Screen>(context_);
    d.runWithScene(Scene::create());
}

App::~App() {
    // Scenes and cached textures go first, while the screen and its context still exist.
    Director::shared().reset();
    SpriteFrameCache::shared().clear();
    TextureCache::shared().clear();
    screen_.reset();
    context_.reset();
    // With an error code, a failed delete is ignored instead of thrown from the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

// scene() is called inside the timed stretch, so building the scene counts along with its first
// step and draw.
double App::enter(Ref<Scene> (*scene)()) {
    auto t0 = std::chrono::steady_clock::now();
    Director::shared().replaceScene(scene());
    Director::shared().step(1.0f / 60);
    screen_->drawFrame();
    screen_->context().makeCurrent();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(t1 - t0).count();
}

void App::leave() {
    Director::shared().replaceScene(Scene::create());
    Director::shared().step(1.0f / 60);
    screen_->drawFrame();
}

double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace eng::bench
