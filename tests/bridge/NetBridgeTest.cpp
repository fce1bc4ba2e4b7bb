// The phone's HTTP: the engine's client with its Java network, in a real JVM
// (EngineHttp over the JDK's HttpURLConnection, as the platform's), against a
// loopback server run here. Every answer comes, flagged, with what the
// desktop's network gives for the same case; addresses that are not http or
// https never leave the process.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "JvmChild.h"
#include "tools/httpd/LoopbackServer.h"

namespace {

using httpd::Reply;

// The routes must stand before the child starts, since it sends to them at once. Afterwards the
// test checks two views of the same requests: the answers the probe printed, by tag, and the
// requests the server recorded, by path.
TEST(NetBridgeTest, TheJavaNetworkAnswersEveryCaseAsTheDesktopsDoes) {
    httpd::Server server;
    ASSERT_TRUE(server.start());
    server.route("/list", Reply::text("{\"data\":1}"));
    server.route("/api/app/resourcelist_ng.json", Reply::text("ok"));
    server.route("/missing", Reply::text("gone", 404));
    // 1 << 20 is 1,048,576 bytes, well over the probe's limit of 400,000. Both forms of the reply
    // must end in the same error with no body kept.
    server.route("/big", Reply::huge(1 << 20, true));
    server.route("/big-chunked", Reply::huge(1 << 20, false));
    server.route("/old", Reply::redirect("/new"));
    server.route("/new", Reply::text("moved here"));
    server.route("/old-post", Reply::redirect("/new", 302));
    server.route("/to-file", Reply::redirect("file:///etc/passwd"));
    server.route("/loop", Reply::redirect("/loop"));
    server.route("/hangup", Reply::close());
    // Longer than the 1,500 ms the probe allows a whole request, so this one must time out.
    server.route("/slow", Reply::delayed(5000));
    // Shorter than the 20,000 ms of the probe's second client but far longer than its 300 ms
    // pause, so the request is still open when that client shuts down.
    server.route("/slower", Reply::delayed(10000));
    // Answers /upload, which has no route: 300,000 bytes sent come back as the text "300000",
    // hence bytes=6 in the table below.
    server.setHandler(
        [](const httpd::Request& r) { return Reply::text(std::to_string(r.body.size())); });

    // The probe gets the server's base address and a port where nobody listens, which the refused
    // case needs.
    bridge::ChildRun run = bridge::runChild(
        {BRIDGE_JAVA, "-Xcheck:jni", "-Xss4m", "-cp", BRIDGE_HOST_CLASSES, "bridgehost.NetMain",
         bridge::appClasses(), BRIDGE_NET_LIBRARY, server.url(""),
         std::to_string(httpd::unusedPort())},
        bridge::jvmEnvironment(BRIDGE_PRELOAD), std::chrono::seconds(120));
    server.stop();
    SCOPED_TRACE(run.output);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos);
    EXPECT_EQ(run.output.find("FATAL"), std::string::npos);
    EXPECT_EQ(bridge::linesStarting(run.output, "idle "),
              std::vector<std::string>{"1 elsewhere 0"});

    std::map<std::string, std::string> got;
    for (const std::string& line : bridge::linesStarting(run.output, "net ")) {
        // Splits at the first space only, as the rest has spaces of its own: "get ok=1 status=200"
        // gives the tag "get" and the text "ok=1 status=200". A tag that came twice would keep its
        // last line.
        size_t space = line.find(' ');
        got[line.substr(0, space)] = line.substr(space + 1);
    }
    // tag -> the start of its line, and a text its error must hold ("" = none).
    const std::pair<const char*, std::pair<std::string, std::string>> expected[] = {
        {"get", {"ok=1 status=200 bytes=10 body={\"data\":1} error=", ""}},
        {"post", {"ok=1 status=200 bytes=2 body=ok error=", ""}},
        {"binary-post", {"ok=1 status=200 bytes=6 body=300000 error=", ""}},
        {"missing", {"ok=0 status=404 bytes=4 body=gone error=HTTP status 404", ""}},
        {"big", {"ok=0 status=200 bytes=0 body= error=answer larger than the limit of 400000 bytes", ""}},
        {"big-chunked",
         {"ok=0 status=200 bytes=0 body= error=answer larger than the limit of 400000 bytes", ""}},
        {"moved", {"ok=1 status=200 bytes=10 body=moved here error=", ""}},
        {"moved-post", {"ok=1 status=200 bytes=10 body=moved here error=", ""}},
        {"to-file", {"ok=0 status=302 bytes=0 body= error=", "\"file\""}},
        {"loop", {"ok=0 status=302 bytes=0 body= error=", "more than 5 redirects"}},
        {"hangup", {"ok=0 status=0 bytes=0 body= error=", "java."}},
        {"refused", {"ok=0 status=0 bytes=0 body= error=", "onnect"}},
        {"file", {"ok=0 status=0 bytes=0 body= error=refused: only http and https, not \"file\"", ""}},
        {"ftp", {"ok=0 status=0 bytes=0 body= error=refused: only http and https, not \"ftp\"", ""}},
        {"not-an-address", {"ok=0 status=0 bytes=0 body= error=refused: not a valid address", ""}},
        {"slow", {"ok=0 status=0 bytes=0 body= error=", "timed out"}},
    };
    // The start of a line must match exactly, while the second text may stand anywhere in it. That
    // leaves room for error wording that comes from the JDK, as for hangup and refused.
    for (const auto& [tag, want] : expected) {
        SCOPED_TRACE(tag);
        // Must precede got[tag], which would quietly add an empty entry for a tag that never came.
        ASSERT_EQ(got.count(tag), 1u);
        const std::string& line = got[tag];
        EXPECT_EQ(line.substr(0, want.first.size()), want.first) << line;
        if (!want.second.empty()) {
            EXPECT_NE(line.find(want.second), std::string::npos) << line;
        }
    }

    // What the server saw: the POST as the recommendation server gets it, the
    // binary body whole, the moved POST as a GET; nothing of the refused ones.
    std::map<std::string, httpd::Request> seen;
    // Keyed by path, so a later request to the same path replaces an earlier one.
    for (const httpd::Request& r : server.requests()) seen[r.path] = r;
    ASSERT_EQ(seen.count("/api/app/resourcelist_ng.json"), 1u);
    httpd::Request& post = seen["/api/app/resourcelist_ng.json"];
    EXPECT_EQ(post.method, "POST");
    // target keeps the bare "?" the probe puts at the end of the address; path, the key used
    // above, does not have it.
    EXPECT_EQ(post.target, "/api/app/resourcelist_ng.json?");
    EXPECT_EQ(post.body, "appId=340&fetchGroup=1&categoryName=summer&resourceType=5&pageFetchId=-1");
    // The probe sets only a body and a receiver on its requests, so this header and the next are
    // added on the way by the client's side.
    EXPECT_EQ(post.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(post.headers["user-agent"], "storybook/1");
    // The body holds zero bytes from its very first position, so the full size shows that nothing
    // treated it as a C string.
    EXPECT_EQ(seen["/upload"].body.size(), 300000u);
    EXPECT_EQ(seen["/new"].method, "GET");
    EXPECT_EQ(seen.count("/x"), 0u);

    EXPECT_EQ(bridge::linesStarting(run.output, "before "), std::vector<std::string>{"inFlight=1"});
    // Two answers wait because the probe prints this before delivering: the cancelled transfer and
    // the request sent after the shutdown.
    EXPECT_EQ(bridge::linesStarting(run.output, "stopped "),
              std::vector<std::string>{"inFlight=0 waiting=2"});
    // Both tags belong to the probe's second client, whose lines carry no status or size. A
    // missing line would give an empty string here and fail the comparison.
    EXPECT_EQ(got["under-way"], "ok=0 error=cancelled: the client has shut down");
    EXPECT_EQ(got["after"], "ok=0 error=cancelled: the client has shut down");
    EXPECT_EQ(bridge::linesStarting(run.output, "done").size(), 1u);
}

}  // namespace
