// The desktop's network: libcurl's multi interface on the client's thread.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"

namespace eng {

namespace {

constexpr size_t kMaxUrl = 64 * 1024;

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HttpClient::refusal(const std::string& url) {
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

void HttpClient::startThread() {
    globalInit();
    network_ = curl_multi_init();
    if (!network_) {
        logWarning("http: cannot start libcurl");
        return;
    }
    curl_multi_setopt(static_cast<CURLM*>(network_), CURLMOPT_MAX_TOTAL_CONNECTIONS, 8L);
    thread_ = std::thread(&HttpClient::run, this);
}

void HttpClient::run() {
    CURLM* multi = static_cast<CURLM*>(network_);
    std::vector<std::unique_ptr<Transfer>> active;
    std::string caBundle;
    auto configure = [this, &caBundle](Transfer& t) {
        CURL* e = t.easy;
        if (!caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle.c_str());
        curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(options_.maxRedirects));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeoutMs));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeoutMs));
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
    long got = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &got);
    auto status = static_cast<int32_t>(got);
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
    curl_multi_remove_handle(static_cast<CURLM*>(network_), t->easy);
    curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    std::lock_guard lock(mutex_);
    --running_;
    answer(std::move(t->request), ok, status, std::move(t->body), std::move(error));
}

void HttpClient::wakeNetwork() {
    curl_multi_wakeup(static_cast<CURLM*>(network_));
}

void HttpClient::closeNetwork() {
    curl_multi_cleanup(static_cast<CURLM*>(network_));
}

}  // namespace eng
