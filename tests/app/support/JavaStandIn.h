#pragma once
// The app's Java side as the tests see it: every static method the app calls,
// answering as configured and recording what it received.
#include <functional>
#include <set>
#include <string>
#include <vector>

struct JavaStandIn {
    // Answers.
    bool network = true;                 // "isNetWork"
    std::set<std::string> installed;     // packages "isAppInstalled" knows
    // What the Java side would do next (the harness wires these to the app's exports).
    std::function<void()> onPlayMovie;   // "sendMSG_PlayVedio"
    std::function<void()> onCloseDialog; // "sendMSG_ColoseAPPDialog"

    struct Call {
        std::string method;
        std::vector<std::string> args;  // texts, ints as decimal
    };
    std::vector<Call> calls;
    std::vector<Call> callsOf(const std::string& method) const;

    // Registers every method in a fresh in-process table (replacing the backend).
    void install();
    // Removes one method, to test the missing-method path.
    void drop(const std::string& cls, const std::string& method, const std::string& sig);
};
