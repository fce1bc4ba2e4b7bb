// The phone's HTTP client in a real JVM: the engine's client with the Java
// network (EngineHttp over HttpURLConnection), sending to the loopback server
// that the test runs. One "net" line per request, in the order of the cases.
#include <jni.h>

#include <map>
#include <sstream>
#include <thread>

#include "engine/java/jni/Jni.h"
#include "engine/net/HttpClient.h"

namespace {

// Collects answers by tag. home is the thread that constructs the object, so it must be made on
// the thread that later calls deliver; elsewhere, once set, stays set.
struct Catcher : eng::Object {
    std::map<std::string, eng::Ref<eng::HttpResponse>> got;  // by tag
    std::thread::id home = std::this_thread::get_id();
    bool elsewhere = false;
    void onAnswer(eng::HttpResponse& a) {
        // Keeps a reference, so the answer can still be read after the callback has returned.
        got[a.request()->tag()] = eng::refOf(&a);
        if (std::this_thread::get_id() != home) elsewhere = true;
    }
};

// Keeps each report on one line: a line break or any byte outside 0x20 to 0x7e becomes "?", so a
// body cannot split a "net" line or fake another. Text is cut at 120 characters.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    return out.size() > 120 ? out.substr(0, 120) : out;
}

// Callbacks run inside deliver, on the calling thread. 800 rounds of up to 25 ms bound the wait to
// about 20 seconds; if answers are still due then, the loop gives up and the report shows it as
// "idle 0" or "no answer".
void drain(eng::HttpClient& c) {
    for (int i = 0; i < 800 && !c.idle(); ++i) {
        c.waitForAnswer(std::chrono::milliseconds(25));
        c.deliver();
    }
}

}  // namespace

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    return eng::jni::onLoad(vm);
}

// The JVM finds this function by its name, which spells out package, class and method; renaming
// any of them on one side only breaks the call.
extern "C" JNIEXPORT jstring JNICALL Java_com_ovaleaf_bridgetest_NetProbe_runAll(JNIEnv* env,
                                                                                 jclass probe,
                                                                                 jstring jbase,
                                                                                 jint unusedPort) {
    // Needed before any request: on a thread attached from native code, FindClass searches the
    // system class loader and may not see the app's classes.
    eng::jni::rememberClassLoaderOf(env, probe);
    const std::string base = eng::jni::toUtf8(env, jbase);
    using M = eng::HttpRequest::Method;
    // The defaults make a row with just a tag and an address a GET without a body.
    struct Case {
        const char* tag;
        std::string url;
        M method = M::Get;
        std::string body = {};
    };
    const std::string post = "appId=340&fetchGroup=1&categoryName=summer&resourceType=5&pageFetchId=-1";
    std::string binary(300000, '\0');
    // Gives 0, 7, 14 and so on, wrapping below 251: i = 36 gives 252 % 251 = 1. The pattern
    // includes zero bytes and bytes above 0x7f, which text handling would damage.
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = char(i * 7 % 251);
    const Case cases[] = {
        {"get", base + "/list?x=1"},
        {"post", base + "/api/app/resourcelist_ng.json?", M::Post, post},
        {"binary-post", base + "/upload", M::Post, binary},
        {"missing", base + "/missing"},
        {"big", base + "/big"},
        {"big-chunked", base + "/big-chunked"},
        {"moved", base + "/old"},
        {"moved-post", base + "/old-post", M::Post, "a=1"},
        {"to-file", base + "/to-file"},
        {"loop", base + "/loop"},
        {"hangup", base + "/hangup"},
        {"refused", "http://127.0.0.1:" + std::to_string(unusedPort) + "/"},
        {"file", "file:///etc/passwd"},
        {"ftp", "ftp://127.0.0.1/x"},
        {"not-an-address", "not an address"},
        {"slow", base + "/slow"},
    };
    std::ostringstream out;
    auto catcher = eng::make<Catcher>();
    eng::HttpOptions o;
    o.connectTimeoutMs = 2000;
    // Below the 5,000 ms delay of /slow, so that case ends in a timeout.
    o.totalTimeoutMs = 1500;
    o.maxBodyBytes = 400000;  // the binary post's echo fits; /big sends more
    {
        eng::HttpClient client(o);
        std::vector<std::thread> senders;
        // With 16 cases the condition below holds while fewer than 8 threads exist, so the first
        // eight, get to moved-post, are sent from threads of their own and the rest from here.
        for (const Case& c : cases) {
            auto r = eng::make<eng::HttpRequest>(c.method, c.url, c.tag);
            r->setBody(c.body);
            r->setReceiver(catcher.get(), &Catcher::onAnswer);
            // Half of them from other threads: answers still come on this one.
            if (senders.size() * 2 < std::size(cases))
                senders.emplace_back([&client, r] { client.send(r); });
            else
                client.send(r);
        }
        // Joined before draining, because a request not yet sent would let the client look idle
        // and end the drain early. The threads also hold a reference to client, which must outlive
        // them.
        for (auto& t : senders) t.join();
        drain(client);
        out << "idle " << client.idle() << " elsewhere " << catcher->elsewhere << "\n";
        // Walks the cases rather than the answers, so the report has a fixed order and a lost
        // answer gets its own line.
        for (const Case& c : cases) {
            auto it = catcher->got.find(c.tag);
            if (it == catcher->got.end()) {
                out << "net " << c.tag << " no answer\n";
                continue;
            }
            eng::HttpResponse& a = *it->second;
            // bytes is the size of the full body, while the printed body may be cut or masked.
            out << "net " << c.tag << " ok=" << a.succeeded() << " status=" << a.status()
                << " bytes=" << a.body().size() << " body=" << printable(a.bodyText())
                << " error=" << printable(a.error()) << "\n";
        }
    }

    // Shutting down cancels what is under way; a later request fails at once.
    {
        // Declared before the client, so the receiver is still there while the client is being
        // destroyed.
        auto late = eng::make<Catcher>();
        eng::HttpOptions patient = o;
        // Long enough that the shutdown, not the timeout, ends the request to /slower.
        patient.totalTimeoutMs = 20000;
        eng::HttpClient client(patient);
        auto r = eng::make<eng::HttpRequest>(M::Get, base + "/slower", "under-way");
        r->setReceiver(late.get(), &Catcher::onAnswer);
        client.send(r);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // at the server by now
        out << "before inFlight=" << client.inFlight() << "\n";
        client.shutdown();
        auto after = eng::make<eng::HttpRequest>(M::Get, base + "/list", "after");
        after->setReceiver(late.get(), &Catcher::onAnswer);
        client.send(after);
        // Printed before drain, while both answers are still queued: the cancelled one and the one
        // for the request sent after the shutdown.
        out << "stopped inFlight=" << client.inFlight() << " waiting=" << client.waiting() << "\n";
        // Delivery still works after shutdown, so each request gets its answer even when it was
        // cancelled.
        drain(client);
        for (const char* tag : {"under-way", "after"}) {
            auto it = late->got.find(tag);
            out << "net " << tag << " "
                << (it == late->got.end() ? std::string("no answer")
                                          : "ok=" + std::to_string(it->second->succeeded()) +
                                                " error=" + it->second->error())
                << "\n";
        }
    }
    // The Java workers may still end the cancelled transfer: its answer has no one to go to.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return eng::jni::newString(env, out.str());
}
