/*
 * Looks the method up on each call and passes the kind as the 32-bit integer its signature
 * expects.
 */
#include "shell/OVUmeng.h"

#include "engine/java/Java.h"
#include "shell/JNItools.h"

void sendUmengMsg(const std::string& id, UMengEventType kind) {
    eng::JavaMethod m = eng::Java::shared().findStatic(
        JNItools::kActivityClass, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V");
    if (m) m.call({eng::JavaArg(id), eng::JavaArg(static_cast<int32_t>(kind))});
}
