/*
 * Resolves a static Java method once and wraps it in an object that can be invoked repeatedly.
 * findStatic() turns the class into a global reference, which outlives the native call and thread
 * that looked it up, and the JniMethod owns it until its destructor. Each invoke() fetches the
 * calling thread's environment, converts the arguments inside a local reference frame and reports
 * a Java exception as a failed call.
 */
#include "engine/java/jni/JniBackend.h"

#include "engine/base/Log.h"
#include "engine/java/jni/Jni.h"

namespace eng {

namespace {

class JniMethod : public JavaMethod::Impl {
  public:
    JniMethod(jclass cls, jmethodID method, std::string what)
        : class_(cls), method_(method), what_(std::move(what)) {}
    ~JniMethod() override {
        if (JNIEnv* e = jni::env()) e->DeleteGlobalRef(class_);
    }

    bool invoke(const JavaArgs& args, JavaSignature::Kind result, bool& value) override {
        JNIEnv* e = jni::env();
        if (!e) return false;
        // Every local reference made here goes when the frame is popped.
        if (e->PushLocalFrame(static_cast<jint>(args.size()) + 8) != 0) {
            jni::clearException(e, what_);
            return false;
        }
        // The extra element keeps data() pointing at real storage when there are no arguments. A
        // jvalue is a union, so each argument fills just the member for its kind, and the JVM
        // reads it back by the method's signature.
        std::vector<jvalue> values(args.size() + 1);
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].isNumber()) {
                values[i].i = args[i].number();
                continue;
            }
            if (args[i].isFlag()) {
                values[i].z = args[i].flag() ? JNI_TRUE : JNI_FALSE;
                continue;
            }
            if (args[i].isDecimal()) {
                values[i].f = args[i].decimal();
                continue;
            }
            values[i].l = jni::newString(e, args[i].text());
            if (!values[i].l) {
                e->PopLocalFrame(nullptr);
                return false;
            }
        }
        if (result == JavaSignature::Kind::Boolean)
            value = e->CallStaticBooleanMethodA(class_, method_, values.data()) != JNI_FALSE;
        else
            e->CallStaticVoidMethodA(class_, method_, values.data());
        // A return value means nothing after an exception, so this check decides whether it
        // counts. It also comes before the pop, while the frame is still there to hold references
        // made in describing the exception. A void call that succeeds leaves value untouched.
        bool threw = jni::clearException(e, what_);
        if (threw) value = false;
        e->PopLocalFrame(nullptr);
        return !threw;
    }

  private:
    jclass class_;  // global reference
    jmethodID method_;
    std::string what_;
};

}  // namespace

std::unique_ptr<JavaMethod::Impl> JniBackend::findStatic(const std::string& cls,
                                                         const std::string& name,
                                                         const std::string& sig) {
    JNIEnv* e = jni::env();
    if (!e) return nullptr;
    jclass local = jni::findClass(e, cls);
    if (!local) return nullptr;
    jmethodID m = e->GetStaticMethodID(local, name.c_str(), sig.c_str());
    if (!m) {
        e->ExceptionClear();  // NoSuchMethodError: the method just isn't there
        e->DeleteLocalRef(local);
        return nullptr;
    }
    auto global = static_cast<jclass>(e->NewGlobalRef(local));
    e->DeleteLocalRef(local);
    if (!global) {
        jni::clearException(e, cls + "." + name);
        return nullptr;
    }
    return std::make_unique<JniMethod>(global, m, cls + "." + name + sig);
}

}  // namespace eng
