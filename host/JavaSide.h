#pragma once
// The app's Java side off the phone, as an in-process table of the static
// methods the app calls: answers as configured, every call recorded, the
// analytics events written to the trace ({"ev":"analytics","id":...,"kind":...}).
// The desktop program, the web page and the app tests use it.
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace eng {
class JavaTable;
}

namespace eng::host {

class JavaSide {
  public:
    // Answers.
    bool network = true;              // "isNetWork"
    std::set<std::string> installed;  // packages "isAppInstalled" knows
    // What the Java side does next when asked (play the movie, show the dialog).
    std::function<void()> onPlayMovie;    // "sendMSG_PlayVedio"
    std::function<void()> onCloseDialog;  // "sendMSG_ColoseAPPDialog"

    struct Call {
        std::string method;
        std::vector<std::string> args;  // texts, ints as decimal
    };
    // Told of every call as it arrives, after it is recorded.
    std::function<void(const Call&)> onCall;
    std::vector<Call> calls;
    std::vector<Call> callsOf(const std::string& method) const;

    JavaSide() = default;
    JavaSide(const JavaSide&) = delete;
    JavaSide& operator=(const JavaSide&) = delete;
    // Puts back an empty table if this side is still the one installed.
    ~JavaSide();

    // Registers every method in a fresh in-process table (replacing the backend).
    void install();
    // Removes one method, to try the missing-method path.
    void drop(const std::string& cls, const std::string& method, const std::string& sig);

  private:
    eng::JavaTable* table_ = nullptr;  // owned by the Java facility while installed
};

// One call as a line: sendMSG_downApp("{...}"), sendMSG_UmengAnalytics("id", 0).
std::string describe(const JavaSide::Call& call);

}  // namespace eng::host
