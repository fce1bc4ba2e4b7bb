#include "JavaStandIn.h"

#include <memory>

#include "engine/java/Java.h"
#include "engine/java/table/JavaTable.h"
#include "engine/trace/Trace.h"
#include "shell/JNItools.h"

namespace {
// Not an owner: the backend holds the table, and this pointer is good only while that backend
// stays installed. drop() needs it to reach the table after the hand-over.
eng::JavaTable* table = nullptr;
}

std::vector<JavaStandIn::Call> JavaStandIn::callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (auto& c : calls)
        if (c.method == method) out.push_back(c);
    return out;
}

void JavaStandIn::install() {
    auto t = std::make_unique<eng::JavaTable>();
    table = t.get();
    // Builds a handler that records under the given name and answers false. The name is kept as a
    // bare pointer, so it must be a string literal or live as long.
    auto record = [this](const char* method) {
        return [this, method](const eng::JavaArgs& args) {
            Call c{method, {}};
            for (auto& a : args) c.args.push_back(a.isText() ? a.text() : std::to_string(a.number()));
            calls.push_back(c);
            return false;
        };
    };
    const char* act = JNItools::kActivityClass;
    const char* tools = JNItools::kToolsClass;
    for (const char* m : {"sendMSG_toNetWeixing"}) t->add(act, m, "()V", record(m));
    for (const char* m : {"sendMSG_UpdateMediaImages", "sendMSG_downApp"})
        t->add(act, m, "(Ljava/lang/String;)V", record(m));
    t->add(act, "sendMSG_PlayVedio", "()V", [this, record](const eng::JavaArgs& a) {
        record("sendMSG_PlayVedio")(a);
        if (onPlayMovie) onPlayMovie();
        return false;
    });
    t->add(act, "sendMSG_ColoseAPPDialog", "()V", [this, record](const eng::JavaArgs& a) {
        record("sendMSG_ColoseAPPDialog")(a);
        if (onCloseDialog) onCloseDialog();
        return false;
    });
    t->add(act, "isNetWork", "()Z", [this, record](const eng::JavaArgs& a) {
        record("isNetWork")(a);
        return network;
    });
    t->add(tools, "isAppInstalled", "(Ljava/lang/String;)Z", [this, record](const eng::JavaArgs& a) {
        record("isAppInstalled")(a);
        // Answers true only for a text argument found in `installed`; a missing or numeric one
        // gives false.
        return !a.empty() && a[0].isText() && installed.count(a[0].text()) > 0;
    });
    t->add(act, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V",
           [this, record](const eng::JavaArgs& a) {
               record("sendMSG_UmengAnalytics")(a);
               Json::Value f(Json::objectValue);
               f["id"] = a.size() > 0 && a[0].isText() ? a[0].text() : "";
               // A missing or textual kind is traced as -1. AppTest::analytics() later joins both
               // fields, as in "ybxz_one:1".
               f["kind"] = a.size() > 1 && !a[1].isText() ? a[1].number() : -1;
               eng::Trace::shared().record("analytics", f);
               return false;
           });
    eng::Java::shared().setBackend(std::move(t));
}

void JavaStandIn::drop(const std::string& cls, const std::string& method, const std::string& sig) {
    // Does nothing before the first install().
    if (table) table->remove(cls, method, sig);
}
