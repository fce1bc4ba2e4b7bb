// The phone's network: the platform's HttpURLConnection, through the Java
// class com.ovaleaf.engine.EngineHttp. The client's thread (attached to the
// VM) hands each request to EngineHttp.start, which runs it on a Java worker
// and reports back through the native EngineHttp.nativeAnswer, from any Java
// thread. https therefore trusts the device's certificate store and follows
// its proxy settings; the library carries no TLS stack.
#include <jni.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "engine/base/Log.h"
#include "engine/java/jni/Jni.h"
#include "engine/net/HttpClient.h"

namespace eng {

namespace {

constexpr size_t kMaxUrl = 64 * 1024;
constexpr const char* kClass = "com/ovaleaf/engine/EngineHttp";
constexpr const char* kStartSig = "(JLjava/lang/String;Ljava/lang/String;[BIIII)Z";

// Which client waits for which transfer. Answers come on Java's threads, and
// a client may be gone by then: an id no longer here is dropped. Taken before
// any client's own mutex, never after it.
std::mutex gRegistryMutex;
std::map<int64_t, HttpClient*> gRegistry;
std::atomic<int64_t> gNextId{1};

bool asciiEqualNoCase(const std::string& a, const char* b) {
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

}  // namespace

// The state of the Java network, behind HttpClient::network_.
struct HttpClient::Transfer {
    std::condition_variable work;                 // with the client's mutex
    std::map<int64_t, Ref<HttpRequest>> running;  // started on the Java side, not yet answered
    jclass engineHttp = nullptr;                  // global reference
    jmethodID start = nullptr, cancel = nullptr;
};

std::string HttpClient::refusal(const std::string& url) {
    if (url.size() > kMaxUrl) return "refused: address longer than " + std::to_string(kMaxUrl);
    // The scheme is checked here; the rest of the address by the platform's parser.
    size_t colon = url.find(':');
    bool named = colon != std::string::npos && colon > 0;
    for (size_t i = 0; named && i < colon; ++i) {
        char c = url[i];
        named = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    }
    if (!named || url.compare(colon, 3, "://") != 0 || url.size() == colon + 3 ||
        url.find_first_of(" \t\r\n") != std::string::npos)
        return "refused: not a valid address";
    std::string scheme = url.substr(0, colon);
    if (!asciiEqualNoCase(scheme, "http") && !asciiEqualNoCase(scheme, "https"))
        return "refused: only http and https, not \"" + scheme + "\"";
    return "";
}

void HttpClient::startThread() {
    auto* net = new Transfer;
    network_ = net;
    thread_ = std::thread(&HttpClient::run, this);
}

void HttpClient::wakeNetwork() {
    static_cast<Transfer*>(network_)->work.notify_all();
}

void HttpClient::closeNetwork() {
    delete static_cast<Transfer*>(network_);
}

void HttpClient::run() {
    auto* net = static_cast<Transfer*>(network_);
    JNIEnv* e = jni::env();  // attached until the thread ends
    std::string failure;
    if (!e) {
        failure = "failed: no Java VM for the network";
    } else {
        jclass local = jni::findClass(e, kClass);
        if (local) {
            net->start = e->GetStaticMethodID(local, "start", kStartSig);
            if (!net->start) e->ExceptionClear();
            net->cancel = e->GetStaticMethodID(local, "cancel", "([J)V");
            if (!net->cancel) e->ExceptionClear();
            net->engineHttp = static_cast<jclass>(e->NewGlobalRef(local));
            e->DeleteLocalRef(local);
        }
        if (!net->engineHttp || !net->start || !net->cancel)
            failure = std::string("failed: no Java class ") + kClass + " with start" + kStartSig +
                      " and cancel([J)V";
    }
    if (!failure.empty()) logWarning("http: %s", failure.c_str());

    std::unique_lock lock(mutex_);
    for (;;) {
        net->work.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        std::deque<Ref<HttpRequest>> fresh;
        fresh.swap(queue_);
        running_ += static_cast<int>(fresh.size());
        for (auto& r : fresh) {
            if (!failure.empty()) {
                --running_;
                answer(std::move(r), false, 0, {}, failure);
                continue;
            }
            const int64_t id = gNextId++;
            // Copied while the lock is held: the request may change once it is let go.
            const std::string url = r->url();
            const std::vector<uint8_t> body = r->body();
            const char* method = r->methodName();
            net->running.emplace(id, std::move(r));
            lock.unlock();
            {
                std::lock_guard reg(gRegistryMutex);
                gRegistry.emplace(id, this);
            }
            bool started = false;
            if (e->PushLocalFrame(8) == 0) {
                jstring jmethod = jni::newString(e, method);
                jstring jurl = jni::newString(e, url);
                jbyteArray jbody = e->NewByteArray(static_cast<jsize>(body.size()));
                if (jbody && !body.empty())
                    e->SetByteArrayRegion(jbody, 0, static_cast<jsize>(body.size()),
                                          reinterpret_cast<const jbyte*>(body.data()));
                if (jmethod && jurl && jbody)
                    started = e->CallStaticBooleanMethod(
                                  net->engineHttp, net->start, static_cast<jlong>(id), jmethod,
                                  jurl, jbody, static_cast<jint>(options_.connectTimeoutMs),
                                  static_cast<jint>(options_.totalTimeoutMs),
                                  static_cast<jint>(options_.maxRedirects),
                                  static_cast<jint>(options_.maxBodyBytes)) != JNI_FALSE;
                if (jni::clearException(e, "EngineHttp.start")) started = false;
                e->PopLocalFrame(nullptr);
            } else {
                jni::clearException(e, "EngineHttp.start");
            }
            bool mine = true;
            if (!started) {
                std::lock_guard reg(gRegistryMutex);
                mine = gRegistry.erase(id) == 1;  // else it was answered already
            }
            lock.lock();
            if (!started && mine) {
                auto it = net->running.find(id);
                if (it != net->running.end()) {
                    --running_;
                    answer(std::move(it->second), false, 0, {},
                           "failed: the Java side did not take the request");
                    net->running.erase(it);
                }
            }
        }
    }
    std::vector<jlong> ids;
    for (auto& entry : net->running) ids.push_back(static_cast<jlong>(entry.first));
    lock.unlock();

    // Stopping: what the Java side answers from now on is dropped, and it lets
    // the connections go.
    {
        std::lock_guard reg(gRegistryMutex);
        std::erase_if(gRegistry, [this](const auto& entry) { return entry.second == this; });
    }
    if (e && net->cancel && !ids.empty() && e->PushLocalFrame(2) == 0) {
        jlongArray jids = e->NewLongArray(static_cast<jsize>(ids.size()));
        if (jids) {
            e->SetLongArrayRegion(jids, 0, static_cast<jsize>(ids.size()), ids.data());
            e->CallStaticVoidMethod(net->engineHttp, net->cancel, jids);
        }
        jni::clearException(e, "EngineHttp.cancel");
        e->PopLocalFrame(nullptr);
    }
    if (e && net->engineHttp) e->DeleteGlobalRef(net->engineHttp);
    net->engineHttp = nullptr;
    lock.lock();
    for (auto& [id, r] : net->running) {
        --running_;
        answer(std::move(r), false, 0, {}, "cancelled: the client has shut down");
    }
    net->running.clear();
    while (!queue_.empty()) {
        answer(std::move(queue_.front()), false, 0, {}, "cancelled: the client has shut down");
        queue_.pop_front();
    }
}

// A transfer has ended on the Java side (any Java thread).
struct HttpNetworkAccess {
    static void ended(int64_t id, int32_t status, std::vector<uint8_t> body,
                      const std::string* failure) {
        std::lock_guard reg(gRegistryMutex);
        auto at = gRegistry.find(id);
        if (at == gRegistry.end()) return;  // cancelled, or its client is gone
        HttpClient* c = at->second;
        gRegistry.erase(at);
        std::lock_guard lock(c->mutex_);
        // Its id was still registered, so the client's thread has not ended.
        auto* net = static_cast<HttpClient::Transfer*>(c->network_);
        auto it = net->running.find(id);
        if (it == net->running.end()) return;
        bool ok = !failure && status >= 200 && status < 300;
        std::string error;
        if (failure)
            error = *failure;
        else if (!ok)
            error = "HTTP status " + std::to_string(status);
        if (failure) body.clear();
        --c->running_;
        c->answer(std::move(it->second), ok, status, std::move(body), std::move(error));
        net->running.erase(it);
    }
};

}  // namespace eng

extern "C" JNIEXPORT void JNICALL Java_com_ovaleaf_engine_EngineHttp_nativeAnswer(
    JNIEnv* env, jclass, jlong id, jint status, jbyteArray body, jstring failure) {
    std::vector<uint8_t> bytes;
    if (body) {
        jsize n = env->GetArrayLength(body);
        bytes.resize(static_cast<size_t>(n));
        if (n > 0) env->GetByteArrayRegion(body, 0, n, reinterpret_cast<jbyte*>(bytes.data()));
    }
    std::string why;
    if (failure) why = eng::jni::toUtf8(env, failure);
    eng::HttpNetworkAccess::ended(static_cast<int64_t>(id), static_cast<int32_t>(status),
                                  std::move(bytes), failure ? &why : nullptr);
}
