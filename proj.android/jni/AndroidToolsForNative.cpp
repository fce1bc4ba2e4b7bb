// The native methods of com.ovaleaf.nativetools.AndroidToolsForNative: the
// Java side's answers to the app (tablet flag, end of the intro movie, the
// close dialog). Called on the drawing thread.
#include <jni.h>

#include <atomic>

#include "engine/java/jni/Jni.h"
#include "proj.android/jni/JniExports.h"
#include "shell/AndroidToolsForNative.h"

namespace android {

void rememberAppClasses(JNIEnv* env, jclass cls) {
    static std::atomic<bool> done{false};
    if (!done.exchange(true)) eng::jni::rememberClassLoaderOf(env, cls);
}

}  // namespace android

extern "C" {

JNIEXPORT void JNICALL Java_com_ovaleaf_nativetools_AndroidToolsForNative_nativeisPad(
    JNIEnv* env, jclass cls, jboolean isPad) {
    android::rememberAppClasses(env, cls);
    AndroidToolsForNative::nativeisPad(isPad != JNI_FALSE);
}

JNIEXPORT void JNICALL
Java_com_ovaleaf_nativetools_AndroidToolsForNative_nativePlayMovieEnd(JNIEnv* env, jclass cls) {
    android::rememberAppClasses(env, cls);
    AndroidToolsForNative::nativePlayMovieEnd();
}

JNIEXPORT void JNICALL
Java_com_ovaleaf_nativetools_AndroidToolsForNative_nativeCloseApp(JNIEnv* env, jclass cls) {
    android::rememberAppClasses(env, cls);
    AndroidToolsForNative::nativeCloseApp();
}

JNIEXPORT void JNICALL
Java_com_ovaleaf_nativetools_AndroidToolsForNative_nativeCancleCloseApp(JNIEnv* env, jclass cls) {
    android::rememberAppClasses(env, cls);
    AndroidToolsForNative::nativeCancleCloseApp();
}

}  // extern "C"
