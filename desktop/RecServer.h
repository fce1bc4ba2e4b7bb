#pragma once
// The recommendation server of a desktop run. With --rec-server URL the app's
// fetcher posts there instead of the build's server; without it a demo server
// on 127.0.0.1 answers with a sample app and its picture, so the home menu
// shows the recommended-app tile; --no-rec-server starts none.
//
// Headless scripts run simulated time far faster than a network answers, so
// the script command `net` waits, in real time, for the network to settle.
#include <chrono>
#include <memory>
#include <string>

#include "desktop/Options.h"

namespace httpd {
class Server;
}

namespace eng::host {
class ScriptRunner;
}

namespace eng::desktop {

class RecServer {
  public:
    // What the demo server answers.
    static constexpr const char* kListPath = "/api/app/resourcelist_ng.json";
    static constexpr const char* kPicturePath = "/demo/recommend.png";
    static constexpr const char* kAppPath = "/demo/tangram.apk";

    RecServer();
    // Stops the demo server, after giving a fetch in progress a moment to finish.
    ~RecServer();
    RecServer(const RecServer&) = delete;
    RecServer& operator=(const RecServer&) = delete;

    // Points the fetcher as the options say; call before the app launches.
    // False with `error` when the demo server cannot listen.
    bool start(const Options& options, std::string* error);
    // The server address the fetcher uses ("" = the build's).
    const std::string& address() const { return address_; }
    bool demoRunning() const { return demo_ != nullptr; }

    // The demo answer, naming pictures and downloads under `base`.
    static std::string sampleAnswer(const std::string& base);
    // The demo picture (PNG).
    static std::string samplePicture();

  private:
    std::unique_ptr<httpd::Server> demo_;
    std::string address_;
};

// Delivers answers until the fetch has posted, nothing is in flight and every
// answer (with the requests answers start) has been delivered, or `limit`
// passes. True when the network came to rest.
bool settleNetwork(std::chrono::milliseconds limit);

// The script command `net`: settleNetwork for at most 10 s of real time.
void addNetCommand(host::ScriptRunner& runner);

}  // namespace eng::desktop
