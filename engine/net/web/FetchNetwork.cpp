// A web page's network: the browser's fetch() (Fetch.js). A page has no
// threads, so no network thread runs: each request is handed to the browser as
// it is queued, the browser calls back on this same thread when the answer is
// in, and deliver() hands it to its receiver on the next frame, as the network
// thread's answers are elsewhere. Nothing here waits.
#include <emscripten/emscripten.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/net/HttpClient.h"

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

// Which client a request in the browser's hands belongs to, by the id Fetch.js answers with.
std::map<int, HttpClient*>& registry() {
    static auto* r = new std::map<int, HttpClient*>;
    return *r;
}
int nextId = 1;

}  // namespace

// The requests in the browser's hands, by id.
struct HttpClient::Transfer {
    std::map<int, Ref<HttpRequest>> running;
};

std::string HttpClient::refusal(const std::string& url) {
    if (url.size() > kMaxUrl) return "refused: address longer than " + std::to_string(kMaxUrl);
    if (!eng_fetch_url_ok(url.c_str())) return "refused: not a valid address";
    std::string scheme = url.substr(0, url.find(':'));
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "http" && scheme != "https")
        return "refused: only http and https, not \"" + scheme + "\"";
    return "";
}

// No thread: only the state the browser's answers are matched against.
void HttpClient::startThread() {
    if (!network_) network_ = new Transfer;
}

// New requests go to the browser at once (mutex held; fetch() never answers
// from inside itself).
void HttpClient::wakeNetwork() {
    auto* net = static_cast<Transfer*>(network_);
    if (stopping_) return;
    while (!queue_.empty()) {
        Ref<HttpRequest> r = std::move(queue_.front());
        queue_.pop_front();
        const int id = nextId++;
        ++running_;
        registry()[id] = this;
        const std::vector<uint8_t>& body = r->body();
        bool post = r->method() == HttpRequest::Method::Post;
        eng_fetch_start(id, r->methodName(), r->url().c_str(), post ? body.data() : nullptr,
                        post ? int(body.size()) : -1, double(options_.maxBodyBytes),
                        double(options_.totalTimeoutMs));
        net->running.emplace(id, std::move(r));
    }
}

void HttpClient::run() {}

// Shutting down: the browser lets go of what it fetches, and each request
// still out is answered as cancelled.
void HttpClient::closeNetwork() {
    auto* net = static_cast<Transfer*>(network_);
    std::lock_guard lock(mutex_);
    for (auto& [id, r] : net->running) {
        registry().erase(id);
        eng_fetch_abort(id);
        --running_;
        answer(std::move(r), false, 0, {}, "cancelled: the client has shut down");
    }
    while (!queue_.empty()) {
        answer(std::move(queue_.front()), false, 0, {}, "cancelled: the client has shut down");
        queue_.pop_front();
    }
    delete net;
}

// The browser's answer to one request.
struct HttpNetworkAccess {
    static void ended(int id, int32_t status, std::vector<uint8_t> body, bool oversize,
                      const std::string& failure) {
        auto at = registry().find(id);
        if (at == registry().end()) return;  // cancelled, or its client is gone
        HttpClient* c = at->second;
        registry().erase(at);
        std::lock_guard lock(c->mutex_);
        auto* net = static_cast<HttpClient::Transfer*>(c->network_);
        auto it = net->running.find(id);
        if (it == net->running.end()) return;
        bool ok = false;
        std::string error;
        if (oversize) {
            error = "answer larger than the limit of " + std::to_string(c->options_.maxBodyBytes) +
                    " bytes";
            body.clear();
        } else if (status == 0) {
            error = failure.empty() ? "failed" : failure;
            body.clear();
        } else {
            ok = status >= 200 && status < 300;
            if (!ok) error = "HTTP status " + std::to_string(status);
        }
        --c->running_;
        c->answer(std::move(it->second), ok, status, std::move(body), std::move(error));
        net->running.erase(it);
    }
};

}  // namespace eng

// Fetch.js calls this once per request, on the page's thread: status 0 with
// `error` when no HTTP answer came; `body` was allocated with malloc and is
// taken over here.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_fetch_done(int id, int status, uint8_t* body, int size,
                                                    int oversize, const char* error) {
    std::unique_ptr<uint8_t, void (*)(void*)> owned(body, &std::free);
    std::vector<uint8_t> bytes;
    if (body && size > 0) bytes.assign(body, body + size);
    eng::HttpNetworkAccess::ended(id, status, std::move(bytes), oversize != 0,
                                  error ? std::string(error) : std::string());
}
