/*
 * Forwards engine log lines to Android's log through a listener.
 */
#include "engine/base/android/PlatformLog.h"

#include <android/log.h>

#include <atomic>

#include "engine/base/Log.h"

namespace eng::logging {

void usePlatformLog() {
    static std::atomic<bool> added{false};
    // exchange() lets just one caller through, even when threads race.
    if (added.exchange(true)) return;
    addListener([](const std::string& line) {
        __android_log_write(ANDROID_LOG_INFO, "storybook", line.c_str());
    });
}

}  // namespace eng::logging
