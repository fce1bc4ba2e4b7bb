#pragma once
// What the Java side's calls into the app do (the native methods of
// com.ovaleaf.nativetools.AndroidToolsForNative). The JNI exports, the desktop
// host and the tests all come through here. Drawing thread only.
namespace AndroidToolsForNative {

// The tablet flag; takes effect only before launch.
void nativeisPad(bool isPad);
// The intro movie is over: the parked home scene runs. A second report is ignored.
void nativePlayMovieEnd();
// The close dialog was confirmed: the main loop ends.
void nativeCloseApp();
// The close dialog was dismissed: the main loop goes on.
void nativeCancleCloseApp();

}  // namespace AndroidToolsForNative
