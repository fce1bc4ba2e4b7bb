#pragma once
// A recommendation server on 127.0.0.1 for each test, a fetcher as fresh as in
// a new process, and a bounded wait for the real network thread.
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "engine/assets/Image.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "plugins/ads/PublicADS.h"
#include "tools/httpd/LoopbackServer.h"

class AdsTest : public AppTest {
  protected:
    static constexpr const char* kListPath = "/api/app/resourcelist_ng.json";
    static constexpr const char* kPicturePath = "/pictures/app.png";
    static constexpr int kPictureWidth = 600, kPictureHeight = 400;

    void SetUp() override {
        AppTest::SetUp();
        PublicADS::resetSharedForTesting();
        ASSERT_TRUE(server.start());
        PublicADS::setServerAddress(server.url(""));
        server.route(kPicturePath, httpd::Reply::text(picture()));
    }

    void TearDown() override {
        EXPECT_TRUE(settle()) << "the network did not come to rest";
        PublicADS::setServerAddress("");
        PublicADS::resetSharedForTesting();
        server.stop();
        AppTest::TearDown();
    }

    PublicADS& ads() { return *PublicADS::sharedPublicADS(); }

    // Until the worker has posted and every answer, with the requests answers
    // start, has been delivered. Bounded, so a stuck client fails instead of hanging.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        auto& http = eng::HttpClient::shared();
        auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            http.deliver();
            if (!PublicADS::workerRunning() && http.idle()) return true;
            http.waitForAnswer(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Serves `answer` for the list, then fetches as launch does and waits.
    void fetch(const std::string& answer) { fetchAs(httpd::Reply::text(answer)); }
    void fetchAs(httpd::Reply reply) {
        server.route(kListPath, std::move(reply));
        ads().setAdsUrl((server.url(kListPath) + "?").c_str());
        ads().setRequestData(340, "summer", 1, 5, -1);
        ads().setDisplayOrder(1);
        ASSERT_EQ(ads().getAds(), 0);
        ASSERT_TRUE(settle());
    }

    // One element of "resourceList".
    static Json::Value app(int order, const std::string& title, const std::string& package,
                           const std::string& picture, const std::string& action) {
        Json::Value e(Json::objectValue);
        e["displayOrder"] = order;
        e["title"] = title;
        e["subtitle"] = package;
        e["original"] = picture;
        e["action"] = action;
        return e;
    }
    Json::Value app(int order, const std::string& title = "Tangram",
                    const std::string& package = "com.ovaleaf.tangram") {
        return app(order, title, package, server.url(kPicturePath),
                   "http://127.0.0.1/apps/" + title + ".apk");
    }
    static std::string answerWith(const std::vector<Json::Value>& elements) {
        Json::Value root(Json::objectValue), list(Json::arrayValue);
        for (auto& e : elements) list.append(e);
        root["code"] = 0;
        root["data"]["resourceList"] = list;
        Json::StreamWriterBuilder w;
        w["indentation"] = "  ";
        return Json::writeString(w, root);
    }

    // A real picture, so a tile can be built from it.
    static std::string picture(int width = kPictureWidth, int height = kPictureHeight) {
        std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = 200;
            rgba[i + 1] = uint8_t(i / 4 % 251);
            rgba[i + 3] = 255;
        }
        std::vector<uint8_t> png;
        EXPECT_TRUE(eng::image::encodePng(width, height, rgba, &png));
        return std::string(png.begin(), png.end());
    }

    std::string path(const char* name) const { return writable() + "/" + name; }
    std::optional<std::string> fileText(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeFile(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // Log lines, in order.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (auto& e : events("log")) out.push_back(e.str("text"));
        return out;
    }
    bool logged(const std::string& line) const {
        for (auto& l : logs())
            if (l == line) return true;
        return false;
    }
    std::vector<httpd::Request> requestsTo(const std::string& p) const {
        std::vector<httpd::Request> out;
        for (auto& r : server.requests())
            if (r.path == p) out.push_back(r);
        return out;
    }

    // The state a finished fetch leaves, without the network: the cached list,
    // the picture and imageReady.
    void cached(const std::string& answer, const std::string& pictureBytes = picture()) {
        writeFile(PublicADS::kListFile, answer);
        writeFile(PublicADS::kImageFile, pictureBytes);
        ads().imageReady = true;
    }

    httpd::Server server;
};
