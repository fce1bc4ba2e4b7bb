/*
 * Fills a JavaTable with lambdas that answer for the Java methods and hands it to the shared Java
 * facility. A call from the app lands in one of those lambdas, which appends it to calls, tells
 * onCall and then works out its answer. The lambdas hold this object, so it must stay in place
 * while its table is installed.
 */
#include "host/JavaSide.h"

#include <memory>

#include "engine/java/Java.h"
#include "engine/java/table/JavaTable.h"
#include "engine/trace/Trace.h"
#include "shell/JNItools.h"

namespace eng::host {

namespace {

// Arguments become plain text, so their types are gone from the record: a set flag is stored as
// the word true, the int 3 as "3".
JavaSide::Call toCall(const char* method, const JavaArgs& args) {
    JavaSide::Call c{method, {}};
    for (auto& a : args)
        c.args.push_back(a.isText()      ? a.text()
                         : a.isFlag()    ? std::string(a.flag() ? "true" : "false")
                         : a.isDecimal() ? std::to_string(a.decimal())
                                         : std::to_string(a.number()));
    return c;
}

// The texts quoted with JSON's escapes, so one call stays one line.
std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char ch : text) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += char(ch);
        } else if (ch < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", ch);
            out += buf;
        } else {
            out += char(ch);
        }
    }
    return out + "\"";
}

}  // namespace

std::string describe(const JavaSide::Call& call) {
    std::string out = call.method + "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        if (i) out += ", ";
        // Ints were recorded as decimal; the analytics kind is the only int argument.
        bool number = call.method == "sendMSG_UmengAnalytics" && i == 1;
        out += number ? call.args[i] : quote(call.args[i]);
    }
    return out + ")";
}

std::vector<JavaSide::Call> JavaSide::callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (auto& c : calls)
        if (c.method == method) out.push_back(c);
    return out;
}

JavaSide::~JavaSide() {
    // The table's functions hold this object; they must not outlive it.
    if (table_ && &Java::shared().backend() == table_) Java::shared().setBackend(nullptr);
}

void JavaSide::install() {
    auto t = std::make_unique<JavaTable>();
    table_ = t.get();
    // Records the call, tells onCall, then answers.
    auto method = [this](const char* name, std::function<bool(const JavaArgs&)> answer) {
        // Fields such as network and installed are read when a call comes, not at install, so they
        // may be changed later. name is kept as a bare pointer and must outlive the table, as the
        // literals here do.
        return [this, name, answer](const JavaArgs& args) {
            calls.push_back(toCall(name, args));
            // The reference points into calls, so a listener that keeps the call must copy it.
            if (onCall) onCall(calls.back());
            return answer(args);
        };
    };
    auto nothing = [](const JavaArgs&) { return false; };
    const char* act = JNItools::kActivityClass;
    const char* tools = JNItools::kToolsClass;
    t->add(act, "sendMSG_toNetWeixing", "()V", method("sendMSG_toNetWeixing", nothing));
    for (const char* m : {"sendMSG_UpdateMediaImages", "sendMSG_downApp"})
        t->add(act, m, "(Ljava/lang/String;)V", method(m, nothing));
    t->add(act, "sendMSG_PlayVedio", "()V", method("sendMSG_PlayVedio", [this](const JavaArgs&) {
               if (onPlayMovie) onPlayMovie();
               return false;
           }));
    t->add(act, "sendMSG_ColoseAPPDialog", "()V",
           method("sendMSG_ColoseAPPDialog", [this](const JavaArgs&) {
               if (onCloseDialog) onCloseDialog();
               return false;
           }));
    t->add(act, "isNetWork", "()Z",
           method("isNetWork", [this](const JavaArgs&) { return network; }));
    t->add(tools, "isAppInstalled", "(Ljava/lang/String;)Z",
           method("isAppInstalled", [this](const JavaArgs& a) {
               return !a.empty() && a[0].isText() && installed.count(a[0].text()) > 0;
           }));
    t->add(act, "sendMSG_UmengAnalytics", "(Ljava/lang/String;I)V",
           method("sendMSG_UmengAnalytics", [](const JavaArgs& a) {
               Json::Value f(Json::objectValue);
               f["id"] = a.size() > 0 && a[0].isText() ? a[0].text() : "";
               // A missing or mistyped argument still gives an event, with kind -1 in place of the
               // number.
               f["kind"] = a.size() > 1 && a[1].isNumber() ? a[1].number() : -1;
               Trace::shared().record("analytics", f);
               return false;
           }));
    Java::shared().setBackend(std::move(t));
}

void JavaSide::drop(const std::string& cls, const std::string& method, const std::string& sig) {
    // Another backend may have replaced this table and destroyed it, so its address is compared
    // before table_ is used.
    if (table_ && &Java::shared().backend() == table_) table_->remove(cls, method, sig);
}

}  // namespace eng::host
