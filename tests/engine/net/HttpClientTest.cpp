/*
 * Drives an HttpClient against a loopback server started afresh for each test, and checks the
 * answers, the trace events and the object counts it leaves. A test sets up its replies, sends
 * requests that name the fixture's catcher as receiver, and then drains the client. Answers reach
 * the catcher only while deliver() runs, on the thread that called it, so nothing is looked at
 * before draining. Shutting down, reopening and destroying the client are tried with requests in
 * different states.
 */
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/trace/Trace.h"
#include "tools/httpd/LoopbackServer.h"

using eng::HttpClient;
using eng::HttpOptions;
using eng::HttpRequest;
using eng::HttpResponse;
using eng::Ref;
using httpd::Reply;

namespace {

// Both lists grow together in one callback, so threads[i] is the thread that handed over got[i].
// They have no lock, which holds only because answers are delivered on the test's own thread.
struct Catcher : eng::Object {
    std::vector<Ref<HttpResponse>> got;
    std::vector<std::thread::id> threads;
    void onAnswer(HttpResponse& a) {
        // Taking a reference here keeps the answer alive after the callback, for the checks that
        // follow the drain.
        got.push_back(eng::refOf(&a));
        threads.push_back(std::this_thread::get_id());
    }
};

class HttpClientTest : public ::testing::Test {
  protected:
    // The trace is shared by the whole process, and the tests count its events exactly, so what an
    // earlier test left must go first.
    void SetUp() override {
        ASSERT_TRUE(server_.start());
        eng::Trace::shared().clear();
    }

    // The body limit is 64 * 1024 = 65536 bytes, the number the error text in the failures test
    // quotes; change both together. It bounds answers, not uploads: a post of three megabytes
    // passes with these options.
    static HttpOptions quick() {
        HttpOptions o;
        o.connectTimeoutMs = 2000;
        o.totalTimeoutMs = 3000;
        o.maxBodyBytes = 64 * 1024;
        return o;
    }

    // Must be called while catcher_ is still set. From then on the request keeps its receiver
    // alive, so a test may let go of catcher_ once it has sent.
    Ref<HttpRequest> request(const std::string& url, const std::string& tag = "t",
                             HttpRequest::Method m = HttpRequest::Method::Get) {
        auto r = eng::make<HttpRequest>(m, url, tag);
        r->setReceiver(catcher_.get(), &Catcher::onAnswer);
        return r;
    }

    // Delivers until everything sent has been answered and handed over.
    void drain(HttpClient& c) {
        // An answer that has come but is not handed over still keeps the client from being idle,
        // so each round both waits and delivers. 400 rounds of 25 ms allow about 10 seconds, well
        // past the 3 second total timeout of quick().
        for (int i = 0; i < 400 && !c.idle(); ++i) {
            c.waitForAnswer(std::chrono::milliseconds(25));
            c.deliver();
        }
        ASSERT_TRUE(c.idle());
    }

    // A wrong count is recorded but does not stop the test; with no answer at all, at(0) throws
    // instead of reading past the end. The catcher owns the answer returned.
    HttpResponse& only() {
        EXPECT_EQ(catcher_->got.size(), 1u);
        return *catcher_->got.at(0);
    }

    httpd::Server server_;
    Ref<Catcher> catcher_ = eng::make<Catcher>();
};

TEST_F(HttpClientTest, GetWithBodyIsDeliveredOnTheCallingThread) {
    server_.route("/list", Reply::text("{\"data\":1}"));
    HttpClient client(quick());
    EXPECT_TRUE(client.idle());
    client.send(request(server_.url("/list?x=1"), "recommendlist"));
    // How far the request has got by now depends on timing, so only the sum of the two counts is
    // certain.
    EXPECT_EQ(client.inFlight() + client.waiting(), 1);
    EXPECT_FALSE(client.idle());
    EXPECT_TRUE(catcher_->got.empty());  // never from inside send()
    drain(client);

    HttpResponse& a = only();
    EXPECT_TRUE(a.succeeded());
    EXPECT_EQ(a.status(), 200);
    EXPECT_EQ(a.bodyText(), "{\"data\":1}");
    EXPECT_EQ(a.error(), "");
    EXPECT_EQ(a.request()->tag(), "recommendlist");
    EXPECT_EQ(catcher_->threads[0], std::this_thread::get_id());

    auto sent = eng::Trace::shared().events("http");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].str("method"), "GET");
    EXPECT_EQ(sent[0].str("url"), server_.url("/list?x=1"));
    EXPECT_EQ(sent[0].str("tag"), "recommendlist");
    auto got = eng::Trace::shared().events("http-answer");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].str("tag"), "recommendlist");
    EXPECT_EQ(got[0].fields["ok"], true);
    EXPECT_EQ(got[0].fields["status"].asInt(), 200);
    // The ten characters of {"data":1}.
    EXPECT_EQ(got[0].fields["bytes"].asInt(), 10);
}

TEST_F(HttpClientTest, PostSendsTheBodyBytes) {
    const std::string body =
        "appId=340&fetchGroup=1&categoryName=summer&resourceType=5&pageFetchId=-1";
    server_.route("/api/app/resourcelist_ng.json", Reply::text("ok"));
    HttpClient client(quick());
    auto r = request(server_.url("/api/app/resourcelist_ng.json?"), "recommendlist",
                     HttpRequest::Method::Post);
    r->setBody(body);
    client.send(r);
    drain(client);
    EXPECT_TRUE(only().succeeded());
    auto seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, body);
    // The test sets no content type; the form type is what goes out when none is given.
    EXPECT_EQ(seen[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(eng::Trace::shared().events("http")[0].str("body"), body);
}

// Large bodies go out whole, binary bytes included (curl asks the server to
// "continue" first for these).
TEST_F(HttpClientTest, LargeBinaryPostArrivesWhole) {
    std::string body(3 << 20, '\0');
    // 251 is prime, so the pattern runs through every value from 0 to 250 before it repeats, zero
    // included: i = 0 gives 0, i = 1 gives 7, i = 36 gives 252 % 251 = 1. A body cut at a zero
    // byte, or with a block lost, would not match.
    for (size_t i = 0; i < body.size(); ++i) body[i] = char(i * 7 % 251);
    server_.setHandler(
        [](const httpd::Request& r) { return Reply::text(std::to_string(r.body.size())); });
    HttpClient client(quick());
    auto r = request(server_.url("/upload"), "up", HttpRequest::Method::Post);
    r->setBody(body);
    client.send(r);
    drain(client);
    EXPECT_EQ(only().bodyText(), std::to_string(body.size()));
    ASSERT_EQ(server_.requestCount(), 1u);
    // Compared as a bool, so a mismatch does not print both bodies.
    EXPECT_TRUE(server_.requests()[0].body == body);
}

TEST_F(HttpClientTest, ReceiverLivesUntilItsAnswerIsDelivered) {
    server_.route("/", Reply::text("x"));
    HttpClient client(quick());
    // Counted with the fixture's catcher alive, so one less at the end means that the request held
    // the last reference and delivery released it.
    const int before = eng::objects::live<Catcher>();
    client.send(request(server_.url("/")));
    catcher_.reset();
    EXPECT_EQ(eng::objects::live<Catcher>(), before);
    client.waitForAnswer(std::chrono::seconds(5));
    EXPECT_EQ(eng::objects::live<Catcher>(), before);  // answered, not yet delivered
    EXPECT_EQ(client.deliver(), 1);
    EXPECT_EQ(eng::objects::live<Catcher>(), before - 1);
}

// Failures of every kind: the answer still comes, flagged, with a readable error.
TEST_F(HttpClientTest, FailuresAreAnsweredWithAnError) {
    server_.route("/missing", Reply::text("gone", 404));
    server_.route("/broken", Reply::text("oops", 500));
    server_.route("/hangup", Reply::close());
    // 1 << 20 is 1048576 bytes, sixteen times the limit.
    server_.route("/big", Reply::huge(1 << 20, true));
    server_.route("/big-chunked", Reply::huge(1 << 20, false));
    server_.route("/to-file", Reply::redirect("file:///etc/passwd"));
    server_.route("/loop", Reply::redirect("/loop"));
    const std::string refused = "http://127.0.0.1:" + std::to_string(httpd::unusedPort()) + "/";
    // The status is 0 when no HTTP answer came, and the last one received otherwise, as 302 for a
    // redirect not followed to its end. The error is only a part to look for: "onnect" fits with a
    // capital or a small first letter. An answer over the limit keeps its status but none of its
    // body.
    struct Case {
        std::string url;
        long status;
        std::string body;
        std::string error;
    } cases[] = {
        {server_.url("/missing"), 404, "gone", "HTTP status 404"},
        {server_.url("/broken"), 500, "oops", "HTTP status 500"},
        {server_.url("/hangup"), 0, "", "Empty reply"},
        {refused, 0, "", "onnect"},
        {server_.url("/big"), 200, "", "answer larger than the limit of 65536 bytes"},
        {server_.url("/big-chunked"), 200, "", "answer larger than the limit of 65536 bytes"},
        {server_.url("/to-file"), 302, "", "file"},
        {server_.url("/loop"), 302, "", "redirect"},
        {"file:///etc/passwd", 0, "", "refused: only http and https, not \"file\""},
        {"ftp://127.0.0.1/x", 0, "", "refused: only http and https"},
        {"gopher://127.0.0.1/x", 0, "", "refused: only http and https"},
        {"not an address", 0, "", "refused: not a valid address"},
        {"http://127.0.0.1/" + std::string(70000, 'a'), 0, "", "refused: address longer"},
    };
    HttpClient client(quick());
    for (auto& c : cases) client.send(request(c.url, c.url.substr(0, 40)));
    drain(client);
    ASSERT_EQ(catcher_->got.size(), std::size(cases));
    for (auto& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        // All cases are in flight together and may finish in any order, so each answer is found by
        // its address, which must be unique among the cases.
        auto it = std::find_if(catcher_->got.begin(), catcher_->got.end(),
                               [&](auto& a) { return a->request()->url() == c.url; });
        ASSERT_NE(it, catcher_->got.end());
        HttpResponse& a = **it;
        EXPECT_FALSE(a.succeeded());
        EXPECT_EQ(a.status(), c.status);
        EXPECT_EQ(a.bodyText(), c.body);
        EXPECT_NE(a.error().find(c.error), std::string::npos) << a.error();
    }
    EXPECT_EQ(eng::Trace::shared().count("http-answer"), std::size(cases));
    // The refused schemes never left the process.
    for (auto& r : server_.requests()) EXPECT_NE(r.path, "/x");
}

TEST_F(HttpClientTest, SlowAnswerTimesOut) {
    server_.route("/slow", Reply::delayed(5000));
    HttpOptions o = quick();
    // Far below the delay given to the server, so the total limit ends the request first.
    o.totalTimeoutMs = 200;
    HttpClient client(o);
    client.send(request(server_.url("/slow")));
    drain(client);
    EXPECT_FALSE(only().succeeded());
    EXPECT_NE(only().error().find("imed out"), std::string::npos) << only().error();
}

TEST_F(HttpClientTest, RedirectWithinTheLimitIsFollowed) {
    server_.route("/old", Reply::redirect("/new"));
    server_.route("/new", Reply::text("moved here"));
    HttpClient client(quick());
    client.send(request(server_.url("/old")));
    // The redirect itself is not handed over: only() expects a single answer, the one from the
    // second route.
    drain(client);
    EXPECT_TRUE(only().succeeded());
    EXPECT_EQ(only().bodyText(), "moved here");
}

TEST_F(HttpClientTest, RequestsFromOtherThreadsAreDeliveredHere) {
    server_.setHandler([](const httpd::Request& r) { return Reply::text("echo " + r.path); });
    HttpClient client(quick());
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i)
        senders.emplace_back(
            [&, i] { client.send(request(server_.url("/n" + std::to_string(i)))); });
    // The senders use the client by reference and must end before it does; joining also makes sure
    // that all four requests are in before the drain can find the client idle.
    for (auto& t : senders) t.join();
    drain(client);
    ASSERT_EQ(catcher_->got.size(), 4u);
    std::set<std::string> bodies;
    for (auto& a : catcher_->got) bodies.insert(a->bodyText());
    // A set, as the order is open; with the count of four above, it also shows that no answer came
    // twice.
    EXPECT_EQ(bodies, (std::set<std::string>{"echo /n0", "echo /n1", "echo /n2", "echo /n3"}));
    for (auto id : catcher_->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(HttpClientTest, ShutdownCancelsWhatIsInFlight) {
    server_.route("/slow", Reply::delayed(10000));
    HttpClient client(quick());
    client.send(request(server_.url("/slow")));
    while (server_.requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(client.inFlight(), 1);
    // The cancelled request becomes an answer waiting for delivery: in flight goes from 1 to 0 and
    // waiting is 1. The receiver hears of it only in the drain.
    client.shutdown();
    EXPECT_EQ(client.inFlight(), 0);
    EXPECT_EQ(client.waiting(), 1);
    client.send(request(server_.url("/slow")));  // too late: fails at once
    drain(client);
    ASSERT_EQ(catcher_->got.size(), 2u);
    for (auto& a : catcher_->got) {
        EXPECT_FALSE(a->succeeded());
        EXPECT_NE(a->error().find("cancelled"), std::string::npos);
    }
}

TEST_F(HttpClientTest, AReopenedClientTakesRequestsAgain) {
    server_.route("/", Reply::text("again"));
    HttpClient client(quick());
    client.send(request(server_.url("/"), "first"));
    drain(client);
    // Nothing is in flight here, so shutting down adds no cancelled answer and the total below
    // stays at two.
    client.shutdown();
    client.reopen();
    client.send(request(server_.url("/"), "second"));
    drain(client);
    ASSERT_EQ(catcher_->got.size(), 2u);
    for (auto& a : catcher_->got) EXPECT_TRUE(a->succeeded()) << a->error();
    client.reopen();  // open already: nothing changes
    client.send(request(server_.url("/"), "third"));
    drain(client);
    EXPECT_TRUE(catcher_->got.back()->succeeded());
}

TEST_F(HttpClientTest, DestroyingTheClientDropsUndeliveredAnswers) {
    server_.route("/", Reply::text("x"));
    const int before = eng::objects::live<Catcher>();
    {
        HttpClient client(quick());
        client.send(request(server_.url("/")));
        client.send(request(server_.url("/")));
        catcher_.reset();
        client.waitForAnswer(std::chrono::seconds(5));
    }
    // deliver() was never called, so the end of the inner block is what releases both requests
    // and, with them, the last references to the catcher.
    EXPECT_EQ(eng::objects::live<Catcher>(), before - 1);
    EXPECT_EQ(eng::objects::live<HttpRequest>(), 0);
}

}  // namespace
