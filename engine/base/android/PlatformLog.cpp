/*
 * Hooks a listener into the engine's log that turns each level into an Android priority.
 */
#include "engine/base/android/PlatformLog.h"

#include <android/log.h>

#include <atomic>

#include "engine/base/Log.h"

namespace eng::logging {

void usePlatformLog() {
    static std::atomic<bool> added{false};
    // exchange sets and reads the flag in one step, so simultaneous first calls add one listener.
    if (added.exchange(true)) return;
    addLevelListener([](LogLevel level, const std::string& line) {
        int priority = level == LogLevel::Error     ? ANDROID_LOG_ERROR
                       : level == LogLevel::Warning ? ANDROID_LOG_WARN
                                                    : ANDROID_LOG_INFO;
        __android_log_write(priority, "storybook", line.c_str());
    });
}

}  // namespace eng::logging
