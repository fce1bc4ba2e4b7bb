/*
 * Sends the wrappers through one helper that finds a static Java method by class, name and
 * signature and calls it; the wrappers differ in class, signature and whether they return the
 * result's value.
 */
#include "shell/JNItools.h"

#include "engine/base/Log.h"
#include "engine/java/Java.h"

namespace JNItools {

namespace {
eng::JavaResult call(const char* cls, const char* name, const char* sig,
                     const eng::JavaArgs& args) {
    // A null name is looked up as an empty string.
    eng::JavaMethod m = eng::Java::shared().findStatic(cls, name ? name : "", sig);
    if (!m) {
        eng::log("jni:此方法不存在");
        m.call(args);  // records the miss in the trace
        // The bool wrappers return this default result's value as their answer.
        return {};
    }
    return m.call(args);
}
}  // namespace

void callJavaStaticVoidMathod(const char* name) {
    call(kActivityClass, name, "()V", {});
}

void callJavaStaticStringMathod(const char* name, const char* text) {
    call(kActivityClass, name, "(Ljava/lang/String;)V", {eng::JavaArg(text)});
}

bool callJavaStaticVoidMathodgetbool(const char* name) {
    return call(kActivityClass, name, "()Z", {}).value;
}

bool callJavaStaticStringMathodgetbool(const char* name, const char* text) {
    return call(kToolsClass, name, "(Ljava/lang/String;)Z", {eng::JavaArg(text)}).value;
}

void callJavaPaseKeyBack() {
    callJavaStaticVoidMathod("sendMSG_ColoseAPPDialog");
}

}  // namespace JNItools
