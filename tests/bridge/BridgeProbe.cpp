// The native half of the JVM round trip: a library the JVM loads, which makes
// every call the app makes into its Java side through the Java-call facility.
#include <jni.h>

#include <sstream>
#include <thread>

#include "engine/base/Log.h"
#include "engine/java/Java.h"
#include "engine/java/jni/Jni.h"
#include "engine/java/jni/JniBackend.h"

namespace {

const char* kActivity = "com/ovaleaf/story/tinyfolio/PindleGameActivity";
const char* kTools = "com/ovaleaf/nativetools/AndroidToolsForNative";
const char* kProbe = "com/ovaleaf/bridgetest/Probe";

void report(std::ostringstream& out, const char* label, const eng::JavaResult& r) {
    out << "call " << label << " found=" << r.found << " called=" << r.called
        << " value=" << r.value << "\n";
}

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    return eng::jni::onLoad(vm);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_ovaleaf_bridgetest_Probe_runAll(JNIEnv* env,
                                                                              jclass probe) {
    std::ostringstream out;
    std::vector<std::string> logs;
    int listener = eng::logging::addListener([&](const std::string& l) { logs.push_back(l); });
    eng::jni::rememberClassLoaderOf(env, probe);
    eng::Java& java = eng::Java::shared();
    java.setBackend(std::make_unique<eng::JniBackend>());

    const std::string download =
        R"({"appname":"小画家😀","downurl":"http://example.invalid/a.apk","apppackage":"com.example.app"})";
    report(out, "PlayVedio", java.callStatic(kActivity, "sendMSG_PlayVedio", "()V"));
    report(out, "ColoseAPPDialog", java.callStatic(kActivity, "sendMSG_ColoseAPPDialog", "()V"));
    report(out, "toNetWeixing", java.callStatic(kActivity, "sendMSG_toNetWeixing", "()V"));
    report(out, "UpdateMediaImages",
           java.callStatic(kActivity, "sendMSG_UpdateMediaImages", "(Ljava/lang/String;)V",
                           {"/data/files/myPicture.png"}));
    report(out, "UpdateMediaImages-empty",
           java.callStatic(kActivity, "sendMSG_UpdateMediaImages", "(Ljava/lang/String;)V", {""}));
    report(out, "downApp",
           java.callStatic(kActivity, "sendMSG_downApp", "(Ljava/lang/String;)V", {download}));
    report(out, "isNetWork", java.callStatic(kActivity, "isNetWork", "()Z"));
    report(out, "isAppInstalled-yes",
           java.callStatic(kTools, "isAppInstalled", "(Ljava/lang/String;)Z",
                           {"com.ovaleaf.installed"}));
    report(out, "isAppInstalled-no",
           java.callStatic(kTools, "isAppInstalled", "(Ljava/lang/String;)Z", {"com.other"}));
    report(out, "Umeng",
           java.callStatic(kActivity, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V",
                           {"ChooseStoryLayer", 1}));
    // Not there: wrong name, wrong signature, wrong class, no such class.
    report(out, "missing-name", java.callStatic(kActivity, "sendMSG_Nothing", "()V"));
    report(out, "missing-sig", java.callStatic(kActivity, "isNetWork", "()V"));
    report(out, "missing-class", java.callStatic(kTools, "isNetWork", "()Z"));
    report(out, "missing-package", java.callStatic("com/none/Nope", "isNetWork", "()Z"));
    report(out, "bad-sig", java.callStatic(kActivity, "isNetWork", "(Z"));
    // A Java exception is cleared and logged, and the next call works.
    report(out, "boom", java.callStatic(kProbe, "boom", "()V"));
    report(out, "after-boom", java.callStatic(kActivity, "isNetWork", "()Z"));

    // A thread the JVM never saw: attached on first use, detached when it ends
    // (the JVM would wait for it at exit otherwise), app classes found through
    // the remembered loader.
    eng::JavaResult threaded;
    std::thread([&] {
        threaded = java.callStatic(kActivity, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V",
                                   {"from-thread", 2});
    }).join();
    report(out, "thread", threaded);

    // Many calls within one native frame: local references must not pile up.
    int ok = 0;
    for (int i = 0; i < 5000; ++i)
        ok += java.callStatic(kProbe, "tick", "(Ljava/lang/String;I)V", {"tick", i}).called;
    out << "ticked " << ok << "\n";

    java.setBackend(nullptr);
    eng::logging::removeListener(listener);
    for (auto& l : logs) out << "log " << l << "\n";
    return eng::jni::newString(env, out.str());
}
