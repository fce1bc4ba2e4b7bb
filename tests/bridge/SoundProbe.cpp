// The native half of the sound round trip: the engine's Java sound driver,
// opened in a real JVM, asked for every operation it has.
#include <jni.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/java/JavaSoundDriver.h"
#include "engine/base/Log.h"
#include "engine/java/Java.h"
#include "engine/java/jni/Jni.h"
#include "engine/java/jni/JniBackend.h"

// Opens the Java sound driver and takes it through music first, then effects, writing each answer
// as a "sound " line of the report returned to Java. The order of the steps matters, because later
// ones build on players and streams left by earlier ones. The backend is set before the driver is
// opened and removed only after the driver is destroyed. Log lines are collected throughout and
// appended last.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    return eng::jni::onLoad(vm);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_ovaleaf_bridgetest_SoundProbe_runAll(JNIEnv* env,
                                                                                   jclass cls) {
    std::ostringstream out;
    std::vector<std::string> logs;
    int listener = eng::logging::addListener([&](const std::string& l) { logs.push_back(l); });
    eng::jni::rememberClassLoaderOf(env, cls);
    eng::Java::shared().setBackend(std::make_unique<eng::JniBackend>());
    // Generic, because the answers are booleans, effect ids and strings. Booleans print as 1 or 0.
    auto answer = [&](const char* label, auto value) {
        out << "sound " << label << " " << value << "\n";
    };

    std::string why;
    std::unique_ptr<eng::AudioDriver> d = eng::JavaSoundDriver::open(&why);
    answer("open", d != nullptr);
    if (d) {
        answer("name", d->name());
        // Set while no music is playing, so the value has to be kept for players made later.
        d->setMusicVolume(0.5f);
        answer("play-theme", d->playMusic("/pack/theme.mp3", true));
        answer("playing", d->musicPlaying());
        d->pauseMusic();
        answer("paused-playing", d->musicPlaying());
        d->resumeMusic();
        answer("resumed-playing", d->musicPlaying());
        answer("preload-next", d->preloadMusic("/pack/next.mp3"));
        // Plays the file just preloaded while the theme is still running, which covers both the
        // takeover and the stop of the old player.
        answer("play-next", d->playMusic("/pack/next.mp3", false));
        d->stopMusic();
        answer("stopped-playing", d->musicPlaying());
        answer("play-unreadable", d->playMusic("/pack/music.bad", true));
        // The Java side throws: cleared and logged here, and the next call works.
        answer("play-forbidden", d->playMusic("/pack/forbidden.mp3", true));
        answer("play-after-throw", d->playMusic("/pack/theme.mp3", true));

        d->setEffectsVolume(0.25f);
        unsigned pop = d->playEffect("/pack/pop.wav", false);
        unsigned hum = d->playEffect("/pack/hum.wav", true);
        answer("preload-ding", d->preloadEffect("/pack/ding.wav"));
        unsigned ding = d->playEffect("/pack/ding.wav", false);
        answer("ids", std::to_string(pop) + "," + std::to_string(hum) + "," + std::to_string(ding));
        answer("play-broken", d->playEffect("/pack/broken.bad", false));
        // Stopped before the volume changes, so that the new volume should reach only pop and
        // ding.
        d->stopEffect(hum);
        d->setEffectsVolume(0.75f);
        // Ding's stream has not been stopped at this point, so unloading has to deal with it. That
        // leaves pop for stopAllEffects.
        d->unloadEffect("/pack/ding.wav");
        d->stopAllEffects();
        // Destroying the driver makes the last calls into Java, which stop and release the
        // players. Left to the end of the function, this would happen after the backend is gone.
        d.reset();
    } else {
        out << "sound why " << why << "\n";
    }

    // Takes the shared backend away again, so none stays behind after the run.
    eng::Java::shared().setBackend(nullptr);
    eng::logging::removeListener(listener);
    for (auto& l : logs) out << "log " << l << "\n";
    return eng::jni::newString(env, out.str());
}
