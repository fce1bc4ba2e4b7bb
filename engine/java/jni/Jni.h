#pragma once
// The JVM the library runs in, and the small JNI chores every call needs:
// the calling thread's environment (attached on demand, detached when the
// thread ends), class lookup that also works on threads the JVM didn't start,
// strings both ways, and clearing a pending exception with a log line.
#include <jni.h>

#include <string>

namespace eng::jni {

// For JNI_OnLoad: stores the VM and answers the JNI version this code needs (1.4).
jint onLoad(JavaVM* vm);
void setVM(JavaVM* vm);
JavaVM* vm();

// The environment of the calling thread; null (logged) without a VM or when attaching fails.
JNIEnv* env();

// Threads that native code starts see only the system class loader; app classes
// are found through the loader of `appClass` remembered here (call it from a
// native method, where the app's loader is in force).
void rememberClassLoaderOf(JNIEnv* env, jclass appClass);
// A local reference to the class (slash form), or null with no exception pending.
jclass findClass(JNIEnv* env, const std::string& slashName);

// Null (exception cleared, logged) when the JVM is out of memory.
jstring newString(JNIEnv* env, const std::string& utf8);
std::string toUtf8(JNIEnv* env, jstring s);

// If an exception is pending: clears it, logs "java: <what> threw <text>", returns true.
bool clearException(JNIEnv* env, const std::string& what);

}  // namespace eng::jni
