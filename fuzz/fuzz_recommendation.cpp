// The recommendation answer from the server, and the download request built
// from what it cached: any answer is used or refused without harm, and the
// request handed to the Java side is JSON holding the cached values exactly.
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/assets/Files.h"
#include "engine/java/Java.h"
#include "engine/java/table/JavaTable.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/Settings.h"
#include "engine/trace/Trace.h"
#include "plugins/ads/OVCommendSprite.h"
#include "plugins/ads/PublicADS.h"
#include "shell/JNItools.h"

namespace {

// Filled by the handler that setUp() registers, and emptied before each tile sends.
std::vector<std::string> requests;  // texts of "sendMSG_downApp"

// Runs once per process, before the first input, since the backend and folders set here serve all
// later inputs.
void setUp() {
    fuzz::quiet();
    eng::Files::shared().setWritableDir(fuzz::folder());
    // Picture requests fail at once ("cancelled"): nothing reaches the network.
    eng::HttpClient::shared().shutdown();
    auto table = std::make_unique<eng::JavaTable>();
    table->add(JNItools::kActivityClass, "sendMSG_downApp", "(Ljava/lang/String;)V",
               [](const eng::JavaArgs& a) {
                   requests.push_back(a.empty() ? "" : a[0].text());
                   return false;
               });
    // Every package counts as not installed, so the outcome does not depend on the machine.
    table->add(JNItools::kToolsClass, "isAppInstalled", "(Ljava/lang/String;)Z",
               [](const eng::JavaArgs&) { return false; });
    eng::Java::shared().setBackend(std::move(table));
}

// Strict mode also turns down comments and text after the value, which jsoncpp's default settings
// would let through. A failed parse aborts in check(), so callers get a parsed value.
Json::Value strict(const std::string& text) {
    Json::CharReaderBuilder b;
    Json::CharReaderBuilder::strictMode(&b.settings_);
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errors;
    fuzz::check(r->parse(text.data(), text.data() + text.size(), &v, &errors),
                "the download request is not JSON");
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    // The shared object outlives a run, so it is renewed here to keep one input's answer from
    // reaching the next.
    PublicADS::resetSharedForTesting();
    PublicADS* ads = PublicADS::sharedPublicADS();
    auto request = eng::make<eng::HttpRequest>(eng::HttpRequest::Method::Post, "http://127.0.0.1/",
                                               PublicADS::kListFile);
    // The input plays the body of a successful answer with status 200. It is passed straight to
    // the handler below, without a server.
    auto answer = eng::make<eng::HttpResponse>(request, true, 200,
                                               std::vector<uint8_t>(data, data + size), "");
    ads->getRecommendFinish(nullptr, answer.get());
    eng::HttpClient::shared().deliver();

    // The tile takes C strings, so a value ends at its first NUL.
    eng::Ref<ADS> local = ads->getLocalAds();
    // A missing value stays missing, while "ab\0cd" becomes "ab". Comparing with the uncut value
    // would report a difference that the C string could never carry.
    auto cut = [](const std::optional<std::string>& v) {
        return v ? std::optional<std::string>(v->c_str()) : std::nullopt;
    };
    const std::optional<std::string> url = cut(local->action), name = cut(local->title),
                                     package = cut(local->subtitle);
    // Leaves only what this tile sends, so the count below can be exact.
    requests.clear();
    eng::Ref<OVCommendSprite> tile = eng::make<OVCommendSprite>();
    // Null is passed for a missing value, so the tile meets both the unset and the empty case.
    tile->setAppUrl(url ? url->c_str() : nullptr);
    tile->setAppName(name ? name->c_str() : nullptr);
    tile->setAppPackage(package ? package->c_str() : nullptr);
    tile->sendMSGDownApp();
    // Address and name are both required, the package is not. With a url of "u" and an empty name,
    // no request may appear; with a name of "n", exactly one must.
    bool asked = url && !url->empty() && name && !name->empty();
    fuzz::check(requests.size() == (asked ? 1u : 0u), "a download request sent or lost wrongly");
    if (asked) {
        Json::Value v = strict(requests[0]);
        // Three members and the three comparisons below together leave no room for an extra or
        // misnamed one.
        fuzz::check(v.isObject() && v.size() == 3, "the download request has other members");
        fuzz::check(v["appname"].asString() == *name, "appname differs");
        fuzz::check(v["downurl"].asString() == *url, "downurl differs");
        // A package that was never set has to arrive as an empty text.
        fuzz::check(v["apppackage"].asString() == package.value_or(""), "apppackage differs");
    }
    // Removes the cached list, which would otherwise still be there for the next input.
    std::remove((fuzz::folder() + PublicADS::kListFile).c_str());
    eng::Trace::shared().clear();
    return 0;
}
