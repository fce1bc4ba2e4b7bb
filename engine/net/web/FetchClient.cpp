// The HTTP client in a web page. A page has no threads: each request goes to
// the browser's fetch() as it is sent (Fetch.js), the browser calls back on
// this thread when the answer is in, and deliver() hands it to its receiver
// on the next frame, as the network thread's answers are on the desktop. The
// trace, the log lines and the answers' errors are the desktop client's.
#include <emscripten/emscripten.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "engine/trace/Trace.h"

// Fetch.js
extern "C" {
void eng_fetch_start(int id, const char* method, const char* url, const uint8_t* body, int size,
                     double maxBytes, double timeoutMs);
void eng_fetch_abort(int id);
int eng_fetch_url_ok(const char* url);
}

namespace eng {

namespace {

constexpr size_t kMaxUrl = 64 * 1024;
constexpr size_t kTraceBody = 4096;  // the trace shows the start of long bodies
constexpr size_t kLogUrl = 200;

std::string shortened(const std::string& s, size_t n) {
    return s.size() <= n ? s : s.substr(0, n) + "...";
}

std::string traceText(const std::vector<uint8_t>& bytes) {
    size_t n = bytes.size() < kTraceBody ? bytes.size() : kTraceBody;
    return std::string(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

// "" when the address may be fetched, otherwise why not.
std::string refusal(const std::string& url) {
    if (url.size() > kMaxUrl) return "refused: address longer than " + std::to_string(kMaxUrl);
    if (!eng_fetch_url_ok(url.c_str())) return "refused: not a valid address";
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return "refused: only http and https, not \"" + scheme + "\"";
    return "";
}

// Requests in the browser's hands, by the id Fetch.js answers with. `finish`
// queues the answer for deliver().
struct Fetching {
    const HttpClient* client;
    size_t cap;
    std::function<void(bool ok, long status, std::vector<uint8_t> body, std::string error)> finish;
};
std::map<int, Fetching>& fetching() {
    static auto* f = new std::map<int, Fetching>;
    return *f;
}
int nextId = 1;

}  // namespace

HttpClient& HttpClient::shared() {
    static HttpClient* client = new HttpClient;
    return *client;
}

HttpClient::HttpClient(HttpOptions options) : options_(options) {}

HttpClient::~HttpClient() {
    shutdown();
    std::lock_guard lock(mutex_);
    answers_.clear();
}

// A page trusts what its browser trusts: the bundle is only kept.
void HttpClient::setCaBundle(const std::string& path) {
    std::lock_guard lock(mutex_);
    caBundle_ = path;
}

std::string HttpClient::caBundle() const {
    std::lock_guard lock(mutex_);
    return caBundle_;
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
    int id = 0;
    {
        std::lock_guard lock(mutex_);
        if (why.empty() && stopping_) why = "cancelled: the client has shut down";
        if (!why.empty()) {
            answer(std::move(request), false, 0, {}, why);
            return;
        }
        id = nextId++;
        ++running_;
        fetching()[id] = {this, options_.maxBodyBytes,
                          [this, request](bool ok, long status, std::vector<uint8_t> body,
                                          std::string error) mutable {
                              std::lock_guard lock(mutex_);
                              --running_;
                              answer(std::move(request), ok, status, std::move(body),
                                     std::move(error));
                          }};
    }
    const std::vector<uint8_t>& body = request->body();
    bool post = request->method() == HttpRequest::Method::Post;
    eng_fetch_start(id, request->methodName(), request->url().c_str(), post ? body.data() : nullptr,
                    post ? int(body.size()) : -1, double(options_.maxBodyBytes),
                    double(options_.totalTimeoutMs));
}

void HttpClient::answer(Ref<HttpRequest> request, bool ok, long status, std::vector<uint8_t> body,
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
        r->dropReceiver();
        a.reset();
        ++n;
        std::lock_guard lock(mutex_);
        --undelivered_;
    }
    std::lock_guard lock(mutex_);
    delivering_ = false;
    return n;
}

// Nothing can be waited for on a page's only thread: answers arrive between
// frames. True when one is waiting now.
bool HttpClient::waitForAnswer(std::chrono::milliseconds) {
    std::lock_guard lock(mutex_);
    return !answers_.empty();
}

int HttpClient::inFlight() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int HttpClient::waiting() const {
    std::lock_guard lock(mutex_);
    return undelivered_;
}

void HttpClient::shutdown() {
    std::vector<int> mine;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& [id, f] : fetching())
            if (f.client == this) mine.push_back(id);
    }
    for (int id : mine) {
        eng_fetch_abort(id);
        auto it = fetching().find(id);
        Fetching f = std::move(it->second);
        fetching().erase(it);
        f.finish(false, 0, {}, "cancelled: the client has shut down");
    }
}

}  // namespace eng

// Fetch.js calls this once per request, on the page's thread: status 0 with
// `error` when no HTTP answer came; `body` was allocated with malloc and is
// taken over here.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_fetch_done(int id, int status, uint8_t* body, int size,
                                                    int oversize, const char* error) {
    std::unique_ptr<uint8_t, void (*)(void*)> owned(body, &std::free);
    auto it = eng::fetching().find(id);
    if (it == eng::fetching().end()) return;  // cancelled by a shutdown
    eng::Fetching f = std::move(it->second);
    eng::fetching().erase(it);
    std::vector<uint8_t> bytes;
    if (body && size > 0) bytes.assign(body, body + size);
    bool ok = false;
    std::string why;
    if (oversize) {
        why = "answer larger than the limit of " + std::to_string(f.cap) + " bytes";
        bytes.clear();
    } else if (status == 0) {
        why = error && *error ? error : "failed";
    } else {
        ok = status >= 200 && status < 300;
        if (!ok) why = "HTTP status " + std::to_string(status);
    }
    f.finish(ok, status, std::move(bytes), std::move(why));
}
