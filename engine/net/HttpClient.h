#pragma once
// The HTTP client: requests are accepted from any thread, carried out by one
// network thread, and their answers handed to the receivers when the owner
// calls deliver() — once a frame, on the drawing thread.
//
// The network under the thread is the build's: libcurl on the desktop
// (curl/), the platform's HttpURLConnection through the Java side on the phone
// (java/), so the phone library carries no TLS stack and https trusts what
// the device trusts.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/net/HttpRequest.h"

namespace eng {

struct HttpOptions {
    int32_t connectTimeoutMs = 10000;
    int32_t totalTimeoutMs = 30000;
    int32_t maxRedirects = 5;
    size_t maxBodyBytes = 4u << 20;  // a larger answer fails the request
    bool environmentProxy = false;   // honour http_proxy and friends
};

class HttpClient {
  public:
    static HttpClient& shared();

    explicit HttpClient(HttpOptions options = {});
    ~HttpClient();  // shuts down; answers not yet delivered are dropped
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Any thread. The answer always comes through deliver(), never from inside send().
    void send(Ref<HttpRequest> request);

    // Drawing thread: runs the handlers of the answers that have arrived. Returns how many.
    int deliver();
    // Blocks until an answer waits for deliver() or `timeout` passes.
    bool waitForAnswer(std::chrono::milliseconds timeout);

    int inFlight() const;  // accepted and not yet answered by the network
    int waiting() const;   // answered and not yet delivered
    bool idle() const { return inFlight() == 0 && waiting() == 0; }

    // Stops the network thread. Requests still queued or running get a failed
    // answer ("cancelled"), delivered by the next deliver(). Later sends fail the same way.
    void shutdown();
    // After shutdown(): takes requests again, on a new network thread (a phone
    // app's activity can end and a new one start in the same process).
    void reopen();

    const HttpOptions& options() const { return options_; }

    // The file of trusted certificates for https, for requests sent from now on
    // ("" = the network's own default). The phone's network ignores it: the
    // platform's trust store serves there.
    void setCaBundle(const std::string& path);
    std::string caBundle() const;

  private:
    friend struct HttpNetworkAccess;  // a network's answers from threads not the client's
    // What each network (curl/, java/) provides.
    struct Transfer;
    static std::string refusal(const std::string& url);  // "" when the address may be fetched
    void startThread();                                  // mutex held
    void wakeNetwork();                                  // mutex held: new work, or stopping
    void run();                                          // the network thread
    void closeNetwork();                                 // after the thread has ended
    void finish(Transfer* t, int code);                  // curl's: a transfer has ended

    void answer(Ref<HttpRequest> request, bool ok, int32_t status, std::vector<uint8_t> body,
                std::string error);  // mutex held

    const HttpOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<Ref<HttpRequest>> queue_;
    std::deque<Ref<HttpResponse>> answers_;
    int running_ = 0;      // transfers on the network thread
    int undelivered_ = 0;  // answers whose handler has not run yet
    bool stopping_ = false;
    bool delivering_ = false;
    std::string caBundle_;
    void* network_ = nullptr;  // the network's own state, alive while the thread runs
    std::thread thread_;
};

}  // namespace eng
