#pragma once
#include <jni.h>

namespace android {

// The first native call made from the app's classes hands over their class
// loader, so threads the app starts can find the app's Java classes too.
void rememberAppClasses(JNIEnv* env, jclass cls);

}  // namespace android
