// The library's entry points on Android: the load hook and the native methods
// of the engine's GL view renderer (com.ovaleaf.engine.EngineRenderer), which
// the activity calls on its drawing thread.
#include <jni.h>

#include <memory>

#ifdef ENG_HAVE_PLATFORM_LOG
#include "engine/base/android/PlatformLog.h"
#endif
#include "engine/java/Java.h"
#include "engine/java/jni/Jni.h"
#include "engine/java/jni/JniBackend.h"
#include "proj.android/jni/AndroidHost.h"
#include "proj.android/jni/JniExports.h"

using android::AndroidHost;

extern "C" {

// The VM calls this once while the library is being loaded, before Java can reach the native
// methods below, so whatever they rely on is put in place here.
JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
#ifdef ENG_HAVE_PLATFORM_LOG
    // Runs ahead of the two calls below, so anything they log already goes through this choice.
    eng::logging::usePlatformLog();
#endif
    // Must be in place before nativeInit: the first surfaceCreated() starts the sound with the
    // "java" driver, which plays through the Java side.
    eng::Java::shared().setBackend(std::make_unique<eng::JniBackend>());
    // The result tells the VM which JNI version the library wants; one it doesn't support makes
    // the load fail.
    return eng::jni::onLoad(vm);
}

// Belongs before nativeInit, since the app launches there and would otherwise start with the
// engine's own paths. An empty string leaves that path unchanged.
JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeSetPaths(JNIEnv* env,
                                                                             jclass cls,
                                                                             jstring assets,
                                                                             jstring writable) {
    // Only the first call in the process stores the loader. Both setup methods make it, so either
    // may come first, and the per-frame and input methods can ignore their env and class.
    android::rememberAppClasses(env, cls);
    AndroidHost::shared().setPaths(eng::jni::toUtf8(env, assets), eng::jni::toUtf8(env, writable));
}

// Called for every new surface, with its GL context current on this thread. The first call
// launches the app; a later one keeps the running app and moves the drawing to the new context. A
// 0x720 surface is treated as 1x720.
JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeInit(JNIEnv* env, jclass cls,
                                                                         jint width, jint height) {
    android::rememberAppClasses(env, cls);
    AndroidHost::shared().surfaceCreated(width, height);
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeOnSurfaceChanged(JNIEnv*,
                                                                                     jclass,
                                                                                     jint width,
                                                                                     jint height) {
    // Unlike nativeInit, a size below 1 is dropped here, so 0x720 keeps the previous frame size.
    AndroidHost::shared().surfaceChanged(width, height);
}

// JNI_FALSE tells the activity to finish; a failed launch ends the director too, so the first
// frame already answers that. After a 2 s stall the world advances by only 0.25 s.
JNIEXPORT jboolean JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeRender(JNIEnv*, jclass) {
    return AndroidHost::shared().drawFrame() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeOnPause(JNIEnv*, jclass) {
    // Does nothing while no app has been launched.
    AndroidHost::shared().pause();
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeOnResume(JNIEnv*, jclass) {
    // Also restarts the frame clock, so the next frame advances by 0 however long the pause was.
    AndroidHost::shared().resume();
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeTouchesBegin(JNIEnv*, jclass,
                                                                                 jint id, jfloat x,
                                                                                 jfloat y) {
    // The point arrives in surface pixels and is converted to design coordinates before the
    // director sees it.
    AndroidHost::shared().touchBegan(id, x, y);
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeTouchesMove(JNIEnv*, jclass,
                                                                                jint id, jfloat x,
                                                                                jfloat y) {
    AndroidHost::shared().touchMoved(id, x, y);
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeTouchesEnd(JNIEnv*, jclass,
                                                                               jint id, jfloat x,
                                                                               jfloat y) {
    AndroidHost::shared().touchEnded(id, x, y);
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeTouchesCancel(JNIEnv*, jclass,
                                                                                  jint id, jfloat x,
                                                                                  jfloat y) {
    // Goes straight to the director's touch handling as a cancel, so it isn't reported as a
    // finished touch.
    AndroidHost::shared().touchCancelled(id, x, y);
}

JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeKeyBack(JNIEnv*, jclass) {
    AndroidHost::shared().backKey();
}

// May block the calling thread for up to about a second while the recommendation worker finishes.
// The host object itself survives, so a later nativeInit in the same process launches a fresh app
// and reopens the network client.
JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineRenderer_nativeOnDestroy(JNIEnv*, jclass) {
    AndroidHost::shared().destroy();
}

}  // extern "C"
