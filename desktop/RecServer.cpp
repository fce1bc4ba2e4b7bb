/*
 * Gives a desktop run a recommendation server to fetch from and a way to wait for its network.
 * RecServer::start() points PublicADS either at the address from the options or at a loopback
 * server that serves the list and picture built here. settleNetwork() pumps the shared HttpClient
 * until it rests, and the script command `net` runs it with a fixed limit.
 */
#include "desktop/RecServer.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/assets/Image.h"
#include "engine/base/Log.h"
#include "engine/net/HttpClient.h"
#include "host/ScriptRunner.h"
#include "plugins/ads/PublicADS.h"
#include "tools/httpd/LoopbackServer.h"

namespace eng::desktop {

namespace {

// The error text of the `net` command spells out these 10 seconds, so change both together.
constexpr auto kNetLimit = std::chrono::seconds(10);
// At the end of a run a fetch just started may still be handing its request over.
constexpr auto kWorkerGrace = std::chrono::seconds(1);

// samplePicture() places the hill, sun and pieces in absolute pixels for this size; they do not
// scale with it.
constexpr int kPictureWidth = 800, kPictureHeight = 500;

struct Rgb {
    double r, g, b;
};
// Linear blend: t = 0 gives `a`, t = 1 gives `b`, and channels 90 and 190 at 0.5 give 140.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Which side of the line a→b the point is on (for the tangram triangles).
double side(double px, double py, double ax, double ay, double bx, double by) {
    // A cross product: its sign names the side, and 0 means the point is on the line.
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}
// The point is outside when it lies on different sides of two edges. Zeros conflict with neither
// sign, so edges belong to the triangle, and the corners may be listed in either turning
// direction.
bool inTriangle(double x, double y, const double t[6]) {
    double d1 = side(x, y, t[0], t[1], t[2], t[3]);
    double d2 = side(x, y, t[2], t[3], t[4], t[5]);
    double d3 = side(x, y, t[4], t[5], t[0], t[1]);
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

// Defined here because the header only forward-declares httpd::Server, and the unique_ptr needs
// the full type to destroy it.
RecServer::RecServer() = default;

// Waits in slices of at most 10 ms while the fetch worker runs, then stops the server even if the
// worker is still busy after the grace time.
RecServer::~RecServer() {
    auto until = std::chrono::steady_clock::now() + kWorkerGrace;
    while (PublicADS::workerRunning() && std::chrono::steady_clock::now() < until)
        HttpClient::shared().waitForAnswer(std::chrono::milliseconds(10));
    if (demo_) demo_->stop();
}

bool RecServer::start(const Options& options, std::string* error) {
    if (!options.recServer.empty()) {
        address_ = options.recServer;
        PublicADS::setServerAddress(address_);
        // Read back so that address() reports what the fetcher actually holds.
        address_ = PublicADS::serverAddress();
        return true;
    }
    // Starting nothing counts as success; address_ stays empty.
    if (options.noRecServer || options.demo) return true;
    auto server = std::make_unique<httpd::Server>();
    if (!server->start()) {
        *error = "the demo recommendation server cannot listen on 127.0.0.1";
        return false;
    }
    // The list contains full addresses under `base`, so it can be built only once the server is
    // up. Both routes are in place before the fetcher is given the address, so it cannot ask too
    // early.
    std::string base = server->url("");
    httpd::Reply list = httpd::Reply::text(sampleAnswer(base));
    list.contentType = "application/json; charset=utf-8";
    server->route(kListPath, list);
    httpd::Reply picture = httpd::Reply::text(samplePicture());
    picture.contentType = "image/png";
    server->route(kPicturePath, picture);
    demo_ = std::move(server);
    PublicADS::setServerAddress(base);
    address_ = PublicADS::serverAddress();
    log("desktop: demo recommendation server at %s", address_.c_str());
    return true;
}

std::string RecServer::sampleAnswer(const std::string& base) {
    Json::Value root(Json::objectValue);
    root["code"] = 0;
    root["message"] = "ok";
    Json::Value& list = root["data"]["resourceList"] = Json::Value(Json::arrayValue);
    auto add = [&list](int order, const char* title, const char* package, std::string picture,
                       std::string action) {
        Json::Value e(Json::objectValue);
        e["displayOrder"] = order;
        e["title"] = title;
        e["subtitle"] = package;
        e["original"] = picture;
        e["action"] = action;
        list.append(e);
    };
    add(1, "七巧板 Tangram", "com.ovaleaf.demo.tangram", base + kPicturePath, base + kAppPath);
    // Another slot of the server's list: not ours, never fetched.
    add(2, "Other app", "com.ovaleaf.demo.other", base + "/demo/other.png",
        base + "/demo/other.apk");
    Json::StreamWriterBuilder w;
    w["indentation"] = "  ";
    w["emitUTF8"] = true;
    return Json::writeString(w, root);
}

// Paints each pixel in layers, later ones winning: sky or grass, sun, then pieces. Returns an
// empty string if the PNG cannot be encoded.
std::string RecServer::samplePicture() {
    const Rgb skyTop{90, 170, 240}, skyLow{190, 230, 255}, grass{110, 190, 80};
    const Rgb sun{255, 215, 60}, red{235, 80, 70}, blue{60, 110, 220}, orange{250, 150, 40};
    // Three tangram pieces standing on the hill.
    const double pieces[3][6] = {
        {250, 380, 410, 380, 330, 220},
        {420, 380, 560, 380, 420, 240},
        {560, 380, 640, 300, 640, 380},
    };
    const Rgb pieceColours[3] = {red, blue, orange};
    std::vector<uint8_t> rgba(size_t(kPictureWidth) * kPictureHeight * 4);
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // The crest waves between rows 355 and 405, counted from the top. Sky pixels have y <=
            // hill, so the blend factor stays within 0 to 1: at x = 0, y = 190 it is 190 / 380 =
            // 0.5.
            double hill = 380 + 25 * std::sin(x / 90.0);
            Rgb c = y > hill ? grass : mix(skyTop, skyLow, double(y) / hill);
            if (std::hypot(x - 660.0, y - 100.0) < 55) c = sun;
            for (int i = 0; i < 3; ++i)
                if (inTriangle(x, y, pieces[i])) c = pieceColours[i];
            uint8_t* p = &rgba[(size_t(y) * kPictureWidth + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    }
    std::vector<uint8_t> png;
    if (!image::encodePng(kPictureWidth, kPictureHeight, rgba, &png)) return {};
    return std::string(png.begin(), png.end());
}

bool settleNetwork(std::chrono::milliseconds limit) {
    HttpClient& http = HttpClient::shared();
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Delivering comes before the check because an answer may start new requests. It also
        // means that a zero limit still delivers once.
        http.deliver();
        // The worker first: once it is done its request is in the client's count.
        if (!PublicADS::workerRunning() && http.idle()) return true;
        auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::milliseconds(0)) return false;
        // Waits for the time left but at most 20 ms, so the end of the worker is noticed even when
        // no answer arrives.
        http.waitForAnswer(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                                    std::chrono::milliseconds(20)));
    }
}

void addNetCommand(host::ScriptRunner& runner) {
    runner.addCommand("net", {0, 0, "",
                              [](host::ScriptRunner&, const host::ScriptRunner::Args&,
                                 host::ScriptRunner::Result& r) {
                                  // Success leaves the result untouched. On a timeout the count in
                                  // the message can be 0, when the worker is still running but has
                                  // no request in flight.
                                  if (settleNetwork(kNetLimit)) return;
                                  HttpClient& http = HttpClient::shared();
                                  r.error = "the network did not settle in 10 s (" +
                                            std::to_string(http.inFlight()) + " in flight)";
                              }});
}

}  // namespace eng::desktop
