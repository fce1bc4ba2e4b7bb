#include "engine/net/HttpClient.h"

#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/trace/Trace.h"

namespace eng {

namespace {

constexpr size_t kTraceBody = 4096;  // the trace shows the start of long bodies
constexpr size_t kLogUrl = 200;

std::string shortened(const std::string& s, size_t n) {
    return s.size() <= n ? s : s.substr(0, n) + "...";
}

std::string traceText(const std::vector<uint8_t>& bytes) {
    size_t n = bytes.size() < kTraceBody ? bytes.size() : kTraceBody;
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

HttpClient& HttpClient::shared() {
    // Allocated and not deleted, so the destructor doesn't run at program exit for this instance.
    static HttpClient* client = new HttpClient;
    return *client;
}

HttpClient::HttpClient(HttpOptions options) : options_(options) {}

void HttpClient::setCaBundle(const std::string& path) {
    std::lock_guard lock(mutex_);
    caBundle_ = path;
}

std::string HttpClient::caBundle() const {
    std::lock_guard lock(mutex_);
    return caBundle_;
}

HttpClient::~HttpClient() {
    // Joining first matters: the network thread uses the members that are about to be destroyed.
    shutdown();
    std::lock_guard lock(mutex_);
    answers_.clear();
}

void HttpClient::send(Ref<HttpRequest> request) {
    if (!request) return;
    Json::Value f(Json::objectValue);
    f["method"] = request->methodName();
    f["url"] = shortened(request->url(), kTraceBody);
    f["tag"] = request->tag();
    f["body"] = traceText(request->body());
    Trace::shared().record("http", f);

    std::string why = refusal(request->url());
    std::lock_guard lock(mutex_);
    if (why.empty() && stopping_) why = "cancelled: the client has shut down";
    if (why.empty() && !thread_.joinable()) startThread();
    if (why.empty() && !network_) why = "failed: the network thread did not start";
    if (!why.empty()) {
        answer(std::move(request), false, 0, {}, why);
        return;
    }
    queue_.push_back(std::move(request));
    wakeNetwork();
}

void HttpClient::answer(Ref<HttpRequest> request, bool ok, int32_t status, std::vector<uint8_t> body,
                        std::string error) {
    answers_.push_back(
        make<HttpResponse>(std::move(request), ok, status, std::move(body), std::move(error)));
    ++undelivered_;
    answered_.notify_all();
}

int HttpClient::deliver() {
    std::deque<Ref<HttpResponse>> ready;
    {
        std::lock_guard lock(mutex_);
        if (delivering_) return 0;  // a handler called deliver(): the outer loop goes on
        delivering_ = true;
        // Taking the whole batch lets handlers run without the lock, so they may call send().
        // Answers that arrive meanwhile wait for the next deliver().
        ready.swap(answers_);
    }
    int n = 0;
    for (auto& a : ready) {
        const Ref<HttpRequest>& r = a->request();
        if (!a->succeeded())
            log("http: %s %s (tag \"%s\") failed: %s", r->methodName(),
                shortened(r->url(), kLogUrl).c_str(), shortened(r->tag(), kLogUrl).c_str(),
                a->error().c_str());
        Json::Value f(Json::objectValue);
        f["tag"] = r->tag();
        f["ok"] = a->succeeded();
        f["status"] = Json::Int64(a->status());
        f["bytes"] = Json::UInt64(a->body().size());
        if (!a->succeeded()) f["error"] = a->error();
        Trace::shared().record("http-answer", f);
        if (r->handler()) r->handler()(*a);
        r->dropReceiver();  // on this thread, where the receiver lives
        // Drops this queue's reference before the count goes down. r refers into the answer, so it
        // must not be used after this.
        a.reset();
        ++n;
        std::lock_guard lock(mutex_);
        --undelivered_;
    }
    std::lock_guard lock(mutex_);
    delivering_ = false;
    return n;
}

bool HttpClient::waitForAnswer(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping and after each wakeup, so an answer already there
    // returns at once. A timeout with none gives false.
    return answered_.wait_for(lock, timeout, [this] { return !answers_.empty(); });
}

int HttpClient::inFlight() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size()) + running_;
}

int HttpClient::waiting() const {
    std::lock_guard lock(mutex_);
    return undelivered_;
}

void HttpClient::shutdown() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        if (network_) wakeNetwork();
    }
    if (thread_.joinable()) thread_.join();
    if (network_) closeNetwork();
    network_ = nullptr;
}

void HttpClient::reopen() {
    std::lock_guard lock(mutex_);
    if (!stopping_ || thread_.joinable()) return;  // open, or shutdown() under way
    stopping_ = false;
}

}  // namespace eng
