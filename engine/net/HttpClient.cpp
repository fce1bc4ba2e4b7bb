#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/trace/Trace.h"

namespace eng {

namespace {

constexpr size_t kMaxUrl = 64 * 1024;
constexpr size_t kTraceBody = 4096;  // the trace shows the start of long bodies
constexpr size_t kLogUrl = 200;

std::string shortened(const std::string& s, size_t n) {
    return s.size() <= n ? s : s.substr(0, n) + "...";
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "" when the address may be fetched, otherwise why not.
std::string refusal(const std::string& url) {
    if (url.size() > kMaxUrl) return "refused: address longer than " + std::to_string(kMaxUrl);
    CURLU* u = curl_url();
    if (!u) return "refused: out of memory";
    std::string why;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
        why = "refused: not a valid address";
    } else {
        char* scheme = nullptr;
        curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
        std::string s = scheme ? scheme : "";
        curl_free(scheme);
        if (s != "http" && s != "https") why = "refused: only http and https, not \"" + s + "\"";
    }
    curl_url_cleanup(u);
    return why;
}

std::string traceText(const std::vector<uint8_t>& bytes) {
    size_t n = bytes.size() < kTraceBody ? bytes.size() : kTraceBody;
    return std::string(bytes.begin(), bytes.begin() + static_cast<long>(n));
}

}  // namespace

struct HttpClient::Transfer {
    CURL* easy = nullptr;
    Ref<HttpRequest> request;
    std::string url;
    std::vector<uint8_t> sent;  // a copy, so the request may change while we work
    std::vector<uint8_t> body;
    size_t cap = 0;
    bool oversize = false;
    char error[CURL_ERROR_SIZE] = {};

    static size_t onData(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        size_t n = size * count;
        if (t->body.size() + n > t->cap) {
            t->oversize = true;
            return 0;  // curl stops the transfer with a write error
        }
        t->body.insert(t->body.end(), data, data + n);
        return n;
    }
};

HttpClient& HttpClient::shared() {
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
    shutdown();
    std::lock_guard lock(mutex_);
    answers_.clear();
}

void HttpClient::startThread() {
    globalInit();
    multi_ = curl_multi_init();
    if (!multi_) {
        logWarning("http: cannot start libcurl");
        return;
    }
    curl_multi_setopt(multi_, CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
    thread_ = std::thread(&HttpClient::run, this);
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
    if (why.empty() && !multi_) why = "failed: the network thread did not start";
    if (!why.empty()) {
        answer(std::move(request), false, 0, {}, why);
        return;
    }
    queue_.push_back(std::move(request));
    curl_multi_wakeup(multi_);
}

void HttpClient::answer(Ref<HttpRequest> request, bool ok, long status, std::vector<uint8_t> body,
                        std::string error) {
    answers_.push_back(
        make<HttpResponse>(std::move(request), ok, status, std::move(body), std::move(error)));
    ++undelivered_;
    answered_.notify_all();
}

void HttpClient::run() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    std::vector<std::unique_ptr<Transfer>> active;
    std::string caBundle;
    auto configure = [this, &caBundle](Transfer& t) {
        CURL* e = t.easy;
        if (!caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, options_.maxRedirects);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.cap));
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_USERAGENT, "storybook/1");
        if (!options_.environmentProxy) curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
        if (t.request->method() == HttpRequest::Method::Post) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t.sent.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                             t.sent.empty() ? "" : reinterpret_cast<const char*>(t.sent.data()));
        } else {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        }
    };

    for (;;) {
        std::deque<Ref<HttpRequest>> fresh;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            fresh.swap(queue_);
            running_ += static_cast<int>(fresh.size());
            caBundle = caBundle_;
        }
        for (auto& r : fresh) {
            auto t = std::make_unique<Transfer>();
            t->url = r->url();
            t->sent = r->body();
            t->cap = options_.maxBodyBytes;
            t->request = std::move(r);  // moved, never released here: receivers die on their thread
            t->easy = curl_easy_init();
            if (!t->easy) {
                std::lock_guard lock(mutex_);
                --running_;
                answer(std::move(t->request), false, 0, {}, "failed: out of memory");
                continue;
            }
            configure(*t);
            curl_multi_add_handle(multi, t->easy);
            active.push_back(std::move(t));
        }
        int still = 0;
        curl_multi_perform(multi, &still);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            finish(t, m->data.result);
            std::erase_if(active, [t](const auto& p) { return p.get() == t; });
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }

    std::lock_guard lock(mutex_);
    for (auto& t : active) {
        curl_multi_remove_handle(multi, t->easy);
        curl_easy_cleanup(t->easy);
        --running_;
        answer(std::move(t->request), false, 0, {}, "cancelled: the client has shut down");
    }
    while (!queue_.empty()) {
        answer(std::move(queue_.front()), false, 0, {}, "cancelled: the client has shut down");
        queue_.pop_front();
    }
}

void HttpClient::finish(Transfer* t, int curlCode) {
    auto code = static_cast<CURLcode>(curlCode);
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    bool ok = false;
    std::string error;
    if (code == CURLE_OK) {
        ok = status >= 200 && status < 300;
        if (!ok) error = "HTTP status " + std::to_string(status);
    } else if (t->oversize || code == CURLE_FILESIZE_EXCEEDED) {
        error = "answer larger than the limit of " + std::to_string(t->cap) + " bytes";
        t->body.clear();
    } else {
        error = t->error[0] ? t->error : curl_easy_strerror(code);
    }
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    std::lock_guard lock(mutex_);
    --running_;
    answer(std::move(t->request), ok, status, std::move(t->body), std::move(error));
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
        r->dropReceiver();  // on this thread, where the receiver lives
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
        if (multi_) curl_multi_wakeup(multi_);
    }
    if (thread_.joinable()) thread_.join();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    multi_ = nullptr;
}

}  // namespace eng
