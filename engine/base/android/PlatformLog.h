#pragma once
// The platform log as a sink of the engine's log (the phone): every line also
// goes to the system log with the tag "storybook", where adb logcat shows it,
// warnings and errors at their own priorities.
namespace eng::logging {

// Adds the sink once; later calls change nothing.
void usePlatformLog();

}  // namespace eng::logging
