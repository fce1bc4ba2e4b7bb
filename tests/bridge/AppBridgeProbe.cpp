// The app's own calls into Java (JNItools and analytics), in a library the JVM
// loads next to the app's: every call with its answer, then the log lines.
#include <jni.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/java/Java.h"
#include "engine/java/jni/Jni.h"
#include "engine/java/jni/JniBackend.h"
#include "shell/JNItools.h"
#include "shell/OVUmeng.h"

// Puts a JNI backend into the shared eng::Java as the JVM loads the library, then waits for Java
// to call callAll. That function makes its calls through JNItools and OVUmeng in a fixed order and
// returns one text report. Boolean answers become "app " lines at once, while log lines are
// gathered and added as "applog " lines at the end. The class loader of the calling class is
// remembered before the first call.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    eng::Java::shared().setBackend(std::make_unique<eng::JniBackend>());
    return eng::jni::onLoad(vm);
}

extern "C" JNIEXPORT jstring JNICALL Java_com_ovaleaf_bridgetest_AppProbe_callAll(JNIEnv* env,
                                                                                  jclass cls) {
    std::vector<std::string> logs;
    // The listener holds a reference to the local `logs`, so it has to be removed before this
    // function returns.
    int listener = eng::logging::addListener([&](const std::string& l) { logs.push_back(l); });
    eng::jni::rememberClassLoaderOf(env, cls);
    std::ostringstream out;
    auto answer = [&](const char* label, bool value) {
        out << "app " << label << " " << value << "\n";
    };

    JNItools::callJavaStaticVoidMathod("sendMSG_toNetWeixing");
    JNItools::callJavaStaticStringMathod("sendMSG_UpdateMediaImages", "");
    JNItools::callJavaStaticStringMathod("sendMSG_UpdateMediaImages", "/data/files/myPicture.png");
    JNItools::callJavaStaticStringMathod(
        "sendMSG_downApp",
        R"({"appname":"小画家","downurl":"http://example.invalid/a.apk","apppackage":"com.example.app"})");
    answer("isNetWork", JNItools::callJavaStaticVoidMathodgetbool("isNetWork"));
    answer("installed",
           JNItools::callJavaStaticStringMathodgetbool("isAppInstalled", "com.ovaleaf.installed"));
    // The empty name is still passed on to Java, which is expected to look it up and answer 0.
    answer("installed-empty", JNItools::callJavaStaticStringMathodgetbool("isAppInstalled", ""));
    OVUmeng::event("mainPage-ClickParentRead");
    OVUmeng::endLogPageView("OVCanvasScene");
    JNItools::callJavaPaseKeyBack();
    // Not there: no such method, and "isAppInstalled" asked of the activity.
    JNItools::callJavaStaticVoidMathod("sendMSG_NoSuchThing");
    answer("installed-on-activity", JNItools::callJavaStaticVoidMathodgetbool("isAppInstalled"));

    eng::logging::removeListener(listener);
    // Read only after the listener is gone, so `logs` cannot grow during the loop.
    for (auto& l : logs) out << "applog " << l << "\n";
    return eng::jni::newString(env, out.str());
}
