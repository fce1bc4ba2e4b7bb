/*
 * Keeps one process-wide VM pointer and gives each calling thread its own JNI environment,
 * attaching the thread on first need and arranging its detachment at thread exit. onLoad() or
 * setVM() has to run before env() can succeed. Class lookup asks the VM first, then falls back on
 * the loader stored by rememberClassLoaderOf(), which a mutex guards together with its method ID.
 * Strings cross as UTF-16, and findClass() and newString() leave no exception pending when they
 * fail.
 */
#include "engine/java/jni/Jni.h"

#include <pthread.h>

#include <atomic>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace eng::jni {

namespace {

std::atomic<JavaVM*> gVm{nullptr};
std::mutex gLoaderMutex;
jobject gLoader = nullptr;  // global reference
jmethodID gLoadClass = nullptr;

// The value stored under this key is the VM pointer; being non-null, it makes pthreads call
// detach() as the thread exits.
pthread_key_t gDetachKey;
pthread_once_t gKeyOnce = PTHREAD_ONCE_INIT;

// Runs at the end of a thread that env() attached.
void detach(void* vm) {
    static_cast<JavaVM*>(vm)->DetachCurrentThread();
}
void makeKey() {
    pthread_key_create(&gDetachKey, &detach);
}

}  // namespace

jint onLoad(JavaVM* vm) {
    setVM(vm);
    return JNI_VERSION_1_4;
}

void setVM(JavaVM* vm) {
    gVm = vm;
}
JavaVM* vm() {
    return gVm;
}

JNIEnv* env() {
    JavaVM* vm = gVm;
    if (!vm) {
        log("java: no Java VM");
        return nullptr;
    }
    JNIEnv* e = nullptr;
    jint r = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4);
    // The thread already belongs to the VM here. Returning before the key is set means this code
    // doesn't detach a thread that something else attached.
    if (r == JNI_OK) return e;
    if (r != JNI_EDETACHED) {
        log("java: the VM does not offer JNI 1.4 (%d)", static_cast<int>(r));
        return nullptr;
    }
#ifdef __ANDROID__
    r = vm->AttachCurrentThread(&e, nullptr);
#else
    r = vm->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
#endif
    if (r != JNI_OK) {
        log("java: cannot attach this thread to the VM (%d)", static_cast<int>(r));
        return nullptr;
    }
    pthread_once(&gKeyOnce, &makeKey);
    pthread_setspecific(gDetachKey, vm);
    return e;
}

void rememberClassLoaderOf(JNIEnv* e, jclass appClass) {
    if (!e || !appClass) return;
    jclass classClass = e->FindClass("java/lang/Class");
    jclass loaderClass = e->FindClass("java/lang/ClassLoader");
    jmethodID getLoader =
        classClass ? e->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;")
                   : nullptr;
    jmethodID loadClass = loaderClass ? e->GetMethodID(loaderClass, "loadClass",
                                                       "(Ljava/lang/String;)Ljava/lang/Class;")
                                      : nullptr;
    jobject loader = getLoader ? e->CallObjectMethod(appClass, getLoader) : nullptr;
    // clearException() stands first so that a pending exception is cleared even when no loader
    // came back. The loader remembered earlier stays in force unless both new values are there.
    if (!clearException(e, "remembering the class loader") && loader && loadClass) {
        std::lock_guard lock(gLoaderMutex);
        if (gLoader) e->DeleteGlobalRef(gLoader);
        gLoader = e->NewGlobalRef(loader);
        gLoadClass = loadClass;
    }
    if (loader) e->DeleteLocalRef(loader);
    if (classClass) e->DeleteLocalRef(classClass);
    if (loaderClass) e->DeleteLocalRef(loaderClass);
}

jclass findClass(JNIEnv* e, const std::string& slashName) {
    jclass c = e->FindClass(slashName.c_str());
    if (c) return c;
    e->ExceptionClear();  // ClassNotFound / NoClassDefFound: an answer, not a failure
    std::lock_guard lock(gLoaderMutex);
    if (!gLoader) return nullptr;
    // loadClass() takes dotted names where FindClass() takes slashes: java/lang/String becomes
    // java.lang.String.
    std::string dotted = slashName;
    for (char& ch : dotted)
        if (ch == '/') ch = '.';
    jstring name = newString(e, dotted);
    if (!name) return nullptr;
    c = static_cast<jclass>(e->CallObjectMethod(gLoader, gLoadClass, name));
    e->DeleteLocalRef(name);
    if (e->ExceptionCheck()) {
        e->ExceptionClear();
        if (c) e->DeleteLocalRef(c);
        return nullptr;
    }
    return c;
}

jstring newString(JNIEnv* e, const std::string& utf8) {
    // NewString() counts UTF-16 units, not bytes or characters: U+1F600 is four bytes in UTF-8 and
    // crosses as two units.
    std::u16string units = utf8ToUtf16(utf8);
    static_assert(sizeof(jchar) == sizeof(char16_t));
    jstring s = e->NewString(reinterpret_cast<const jchar*>(units.data()),
                             static_cast<jsize>(units.size()));
    if (!s) clearException(e, "making a string");
    return s;
}

std::string toUtf8(JNIEnv* e, jstring s) {
    if (!s) return {};
    jsize n = e->GetStringLength(s);
    std::u16string units(static_cast<size_t>(n), u'\0');
    // The region call copies into our own buffer, so there is nothing to release afterwards.
    e->GetStringRegion(s, 0, n, reinterpret_cast<jchar*>(units.data()));
    return utf16ToUtf8(units);
}

bool clearException(JNIEnv* e, const std::string& what) {
    if (!e->ExceptionCheck()) return false;
    // The throwable has to be fetched before clearing, which makes the VM forget it. Clearing in
    // turn has to precede FindClass() and toString(), which may not be called while an exception
    // is pending.
    jthrowable ex = e->ExceptionOccurred();
    e->ExceptionClear();
    std::string text = "an exception";
    jclass throwable = e->FindClass("java/lang/Throwable");
    jmethodID toString =
        throwable ? e->GetMethodID(throwable, "toString", "()Ljava/lang/String;") : nullptr;
    jstring s = toString ? static_cast<jstring>(e->CallObjectMethod(ex, toString)) : nullptr;
    if (e->ExceptionCheck())
        e->ExceptionClear();  // describing it failed too; say what we know
    else if (s)
        text = toUtf8(e, s);
    if (s) e->DeleteLocalRef(s);
    if (throwable) e->DeleteLocalRef(throwable);
    e->DeleteLocalRef(ex);
    log("java: %s threw %s", what.c_str(), text.c_str());
    return true;
}

}  // namespace eng::jni
