/*
 * Fetches one recommended app over HTTP, caches what it learns and puts a tile for it into a
 * layer. getAds starts a detached worker that merely hands a POST to the HTTP client; the answer
 * comes back to getRecommendFinish, which requests the matching pictures, saves the raw answer and
 * stores the show decision in the settings. A picture that arrives whole goes to downLoadImgBack,
 * which writes it and sets imageReady. setADsShow comes last and depends on all of this: the
 * stored decision, imageReady and the file on disk. Address, request data and display order must
 * be set before getAds, because the worker reads the two buffers without a lock.
 */
#include "plugins/ads/PublicADS.h"

#include <json/json.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/assets/Files.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Threads.h"
#include "engine/base/Utf8.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/storage/JsonText.h"
#include "engine/storage/Settings.h"
#include "plugins/ads/OVCommendSprite.h"
#include "shell/JNItools.h"

namespace {

// A plain pointer for quick lookup and for the destructor's comparison; the owning reference lives
// in instanceHold, so the two must be set and cleared together.
PublicADS* instance = nullptr;
eng::Ref<PublicADS>& instanceHold() {
    static eng::Ref<PublicADS> hold;
    return hold;
}

// Answers are logged, but a megabyte of them is no use to anyone reading the log.
constexpr int kLoggedAnswerBytes = 2048;

const char* fileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// A member of an object, or null.
const Json::Value* member(const Json::Value& object, const char* key) {
    // JsonCpp's find may be called on an object or null value only, and an answer from the server
    // can hold a number or an array here.
    if (!object.isObject()) return nullptr;
    return object.find(key, key + std::strlen(key));
}

bool parseJson(const std::string& text, Json::Value& root, std::string* why) {
    return eng::json::parse(text, root, why, {.comments = true});
}

// "data"."resourceList", or null when the answer is not shaped that way.
const Json::Value* resourceList(const Json::Value& root) {
    const Json::Value* data = member(root, "data");
    if (!data) return nullptr;
    const Json::Value* list = member(*data, "resourceList");
    return list && list->isArray() ? list : nullptr;
}

bool hasOrder(const Json::Value& element, int order) {
    const Json::Value* v = member(element, "displayOrder");
    // The value must be a JSON integer: an order sent as the text "1" does not match order 1.
    return v && v->isInt() && v->asInt() == order;
}

std::optional<std::string> textOf(const Json::Value& element, const char* key) {
    const Json::Value* v = member(element, key);
    // A number or null under the key counts as missing, because asString would convert it to text
    // or fail, depending on its type.
    if (!v || !v->isString()) return std::nullopt;
    return v->asString();
}

bool isWebAddress(const std::string& url) {
    auto startsWith = [&url](const char* prefix) {
        size_t n = std::strlen(prefix);
        // An address that is nothing but the prefix is refused too, so at least one character
        // follows it. The check also keeps the loop below inside the string.
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

}  // namespace

// Counted for the whole process and not per fetcher, so the exit hook can wait without touching an
// instance.
std::atomic<int> PublicADS::workers{0};

namespace {
std::string& serverOverride() {
    static std::string address;
    return address;
}
}  // namespace

void PublicADS::setServerAddress(const std::string& address) {
    // Trailing slashes go because kEndpointPath starts with one: "host//" is kept as "host", and
    // an address of slashes alone becomes empty.
    std::string a = address;
    while (!a.empty() && a.back() == '/') a.pop_back();
    serverOverride() = a;
}

const std::string& PublicADS::serverAddress() {
    return serverOverride();
}

PublicADS* PublicADS::sharedPublicADS() {
    if (!instance) {
        eng::Ref<PublicADS> made = eng::make<PublicADS>();
        // The constructor allocates nothing, so init must run before anyone gets the pointer;
        // until then both buffers are null.
        made->init();
        instance = made.get();
        instanceHold() = std::move(made);
    }
    return instance;
}

void PublicADS::resetSharedForTesting() {
    instance = nullptr;
    instanceHold().reset();
}

PublicADS::~PublicADS() {
    // A fetcher kept alive by a late answer must not clear its successor.
    if (instance == this) instance = nullptr;
}

bool PublicADS::init() {
    // make_unique fills the arrays with zeros, so both buffers are valid empty strings from the
    // start and copyInto can log the old value before anything was set.
    adsUrl = std::make_unique<char[]>(kBufferSize);
    requestData = std::make_unique<char[]>(kBufferSize);
    displayOrder = 1;
    // The fetcher receives its own pictures by default. Another receiver set later has to do the
    // saving and set imageReady itself, or setADsShow will not show a tile.
    setdownLoadImgCallback(this, &PublicADS::downLoadImgBack);
    imageReady = false;
    return true;
}

// ---- configuration

bool PublicADS::copyInto(char* buffer, const char* text, const char* what) {
    if (!text) {
        eng::log("ads: no %s given; keeping \"%s\"", what, buffer);
        return false;
    }
    size_t n = std::strlen(text);
    // The terminator needs one byte: 255 characters fit, 256 are refused. The test comes before
    // the copy, so a refused text leaves the buffer untouched.
    if (n >= kBufferSize) {
        eng::log("ads: %s of %zu characters refused (at most %zu); keeping \"%s\"", what, n,
                 kBufferSize - 1, buffer);
        return false;
    }
    std::memcpy(buffer, text, n + 1);
    return true;
}

bool PublicADS::setAdsUrl(const char* url) {
    return copyInto(adsUrl.get(), url, "address");
}

const char* PublicADS::getAdsURL() {
    return adsUrl.get();
}

bool PublicADS::setRequestData(int appId, const char* categoryName, int fetchGroup,
                               int resourceType, int pageFetchId) {
    // Formatted aside first, so a text that does not fit leaves the old one whole.
    char text[kBufferSize];
    // The text puts fetchGroup before categoryName although the parameters come the other way
    // round, so keep the argument order here in step with the format. A null category gives
    // "categoryName=&".
    int n = std::snprintf(
        text, sizeof text, "appId=%d&fetchGroup=%d&categoryName=%s&resourceType=%d&pageFetchId=%d",
        appId, fetchGroup, categoryName ? categoryName : "", resourceType, pageFetchId);
    // snprintf returns the length the whole text would have had, so 256 or more means it was cut
    // short; a negative value is a formatting error.
    if (n < 0 || static_cast<size_t>(n) >= kBufferSize) {
        eng::log("ads: request data of %d characters refused (at most %zu); keeping \"%s\"", n,
                 kBufferSize - 1, requestData.get());
        return false;
    }
    std::memcpy(requestData.get(), text, static_cast<size_t>(n) + 1);
    eng::log("###ads _requestdata : %s ###", requestData.get());
    return true;
}

bool PublicADS::setRequestData(const char* text) {
    return copyInto(requestData.get(), text, "request data");
}

const char* PublicADS::getRequestData() {
    return requestData.get();
}

int PublicADS::getDisplayOrder() {
    return displayOrder;
}

void PublicADS::setDisplayOrder(int order) {
    // Matching happens when an answer or the cached list is read, not when the request is sent, so
    // a change between the two decides which app is picked.
    displayOrder = order;
}

void PublicADS::setImageReceiver(eng::Object* target,
                                 std::function<void(eng::Node*, eng::HttpResponse*)> selector) {
    // Only a plain pointer is kept here; heldTarget below keeps a foreign receiver alive, and
    // replacing it lets the previous one go.
    imageTarget = target;
    imageSelector = std::move(selector);
    // Holding ourselves would keep the fetcher alive for ever.
    heldTarget = target == this ? eng::Ref<eng::Object>() : eng::Ref<eng::Object>(target);
}

// ---- the worker

int PublicADS::getAds() {
    // Writers killed mid-write in an earlier run left their temp files behind.
    const std::string& dir = eng::Files::shared().writableDir();
    int stale = eng::removeStaleTemps(dir + kListFile) + eng::removeStaleTemps(dir + kImageFile);
    if (stale > 0) eng::log("ads: removed %d temp file(s) left by an earlier run", stale);
    return getAds_thread_start();
}

bool PublicADS::workerRunning() {
    // The acquire pairs with the worker's final decrement: whoever sees zero here also sees the
    // request already handed to the client.
    return workers.load(std::memory_order_acquire) > 0;
}

namespace {
// A process that ends right after launch must not pull the HTTP client away
// from under a worker that is still handing its request over.
void waitForWorkersAtExit() {
    // Polls at most 1000 times with a sleep of 1 ms, so a stuck worker delays the exit by a second
    // or so and not for ever.
    for (int i = 0; i < 1000 && PublicADS::workerRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

int PublicADS::getAds_thread_start() {
    static std::once_flag exitHook;
    std::call_once(exitHook, [] {
        eng::HttpClient::shared();  // made first, so it is destroyed after the hook runs
        std::atexit(waitForWorkersAtExit);
    });
    if constexpr (!eng::kHaveThreads) {
        // No threads in this build (a web page): the request is handed over
        // here, which only queues it, so launch still goes on at once.
        workers.fetch_add(1, std::memory_order_acq_rel);
        // The called function deletes the holder and lowers the count itself, which is why the
        // count is raised first here as well.
        getAds_thread_run(new eng::Ref<PublicADS>(this));
        return 0;
    }
    pthread_attr_t attr;
    int rc = pthread_attr_init(&attr);
    if (rc != 0) {
        eng::log("%s:%d pthread_attr_init failed (%d)", fileName(__FILE__), __LINE__, rc);
        return rc;
    }
    // Nobody joins the worker, so it is detached and frees its own resources when it ends; the
    // stored thread id must not be joined.
    rc = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (rc != 0) {
        eng::log("%s:%d pthread_attr_setdetachstate failed (%d)", fileName(__FILE__), __LINE__, rc);
        pthread_attr_destroy(&attr);
        return rc;
    }
    // The worker holds the fetcher until it has handed its request over.
    auto* hold = new eng::Ref<PublicADS>(this);
    // Raised before the thread exists. Otherwise a quick worker could subtract first and bring the
    // count to -1, and workerRunning would report no worker while one was starting.
    workers.fetch_add(1, std::memory_order_acq_rel);
    // From a successful call on, the holder belongs to the worker and must not be touched here. On
    // failure no worker will clean up, so the branch below undoes both the count and the holder.
    rc = pthread_create(&thread, &attr, &PublicADS::getAds_thread_run, hold);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        workers.fetch_sub(1, std::memory_order_acq_rel);
        delete hold;
        eng::log("%s:%d pthread_create failed (%d)", fileName(__FILE__), __LINE__, rc);
    }
    return rc;
}

void* PublicADS::getAds_thread_run(void* arg) {
    // Takes over the holder allocated by the starter, so the reference is released on any way out.
    std::unique_ptr<eng::Ref<PublicADS>> hold(static_cast<eng::Ref<PublicADS>*>(arg));
    PublicADS* self = hold->get();
    // Only the address and the body are read here: both were written before the
    // thread started and are not written again.
    const char* body = self->getRequestData();
    // The tag does double duty: saveImageList uses it as the file name, and getLocalAds later
    // looks for that same name.
    auto request = eng::make<eng::HttpRequest>(eng::HttpRequest::Method::Post,
                                               std::string(self->getAdsURL()), kListFile);
    request->setBody(body, std::strlen(body));
    // The lambda captures a bare pointer, so the reference passed beside it is what keeps the
    // fetcher alive until the answer comes.
    request->setReceiver(eng::Ref<eng::Object>(self), [self](eng::HttpResponse& answer) {
        self->getRecommendFinish(nullptr, &answer);
    });
    eng::HttpClient::shared().send(std::move(request));
    eng::log("getRequestData = %s", body);
    // The order matters. The body lies in the fetcher's buffer, so it is logged before the
    // reference goes; and the reference goes before the count drops, so that once workerRunning
    // says no, this thread can no longer be the one destroying the fetcher.
    hold.reset();
    workers.fetch_sub(1, std::memory_order_acq_rel);
    return nullptr;
}

// ---- answers

void PublicADS::getRecommendFinish(eng::Node*, eng::HttpResponse* answer) {
    if (!answer) return;
    const std::string& tag = answer->request()->tag();
    if (!tag.empty()) eng::log("%s completed", tag.c_str());
    // Every early return from here to the match count leaves the cached list, the picture state
    // and the stored decision as they were.
    if (!answer->succeeded()) {
        eng::log("response failed");
        eng::log("error buffer: %s", answer->error().c_str());
        return;
    }
    if (answer->body().empty()) {
        eng::log("ResponseData is null");
        return;
    }
    // Tested before the text is copied, logged or parsed, so an oversized answer costs no further
    // memory.
    if (answer->body().size() > kMaxAnswerBytes) {
        eng::log(
            "ads: the recommendation answer of %zu bytes is refused (at most %zu); nothing "
            "changed",
            answer->body().size(), kMaxAnswerBytes);
        return;
    }
    std::string text = answer->bodyText();
    if (text.size() > kLoggedAnswerBytes)
        eng::log("receiveData = %.*s ... (%zu bytes)", kLoggedAnswerBytes, text.c_str(),
                 text.size());
    else
        eng::log("receiveData = %s", text.c_str());
    Json::Value root;
    std::string why;
    if (!parseJson(text, root, &why)) {
        eng::log("ads: the recommendation answer is not JSON (%s); nothing changed", why.c_str());
        return;
    }
    eng::log("------------------------->json reader get serverArray");
    const Json::Value* list = resourceList(root);
    if (!list) {
        eng::log("ads: the recommendation answer has no data.resourceList; nothing changed");
        return;
    }
    // However many elements match, the answer is parsed, cached and decided on
    // once; only the first few matches' pictures are fetched.
    int matches = 0, pictures = 0, ignored = 0;
    for (Json::ArrayIndex i = 0; i < list->size(); ++i) {
        const Json::Value& element = (*list)[i];
        if (!hasOrder(element, displayOrder)) continue;
        ++matches;
        // The picture on disk belongs to an earlier recommendation now; no tile is shown until a
        // new download is saved.
        imageReady = false;
        // With six matches, four get a picture request and two are counted as ignored. An element
        // without a usable address still uses up one of the four.
        if (pictures == kMaxPictureRequests) {
            ++ignored;
            continue;
        }
        ++pictures;
        std::optional<std::string> original = textOf(element, "original");
        if (original)
            requestImage(*original);
        else
            eng::log("ads: recommendation %u has no picture address", i);
    }
    // An answer without our display order keeps the earlier list and decision.
    if (matches == 0) return;
    if (ignored > 0)
        eng::log("ads: %d more recommendations of order %d ignored (pictures of at most %d)",
                 ignored, displayOrder, kMaxPictureRequests);
    // The body is saved as received, all elements included, so getLocalAds can pick from it again
    // by the display order of that time.
    saveImageList(answer);
    storeShowDecision(*currentAds(root));
}

void PublicADS::requestImage(const std::string& url) {
    // Only the web: the address comes from the server and names no local file.
    if (!isWebAddress(url)) {
        eng::log("ads: picture address \"%.200s\" refused: only http and https", url.c_str());
        return;
    }
    auto request = eng::make<eng::HttpRequest>(eng::HttpRequest::Method::Get, url, kImageFile);
    // The selector is copied into the request, so changing the receiver later does not redirect a
    // download already under way. All pictures carry the same tag, so each one saved replaces the
    // one before.
    request->setReceiver(
        eng::Ref<eng::Object>(imageTarget),
        [selector = imageSelector](eng::HttpResponse& answer) { selector(nullptr, &answer); });
    eng::HttpClient::shared().send(std::move(request));
}

void PublicADS::saveImageList(eng::HttpResponse* answer) {
    std::string path = eng::Files::shared().writableDir() + answer->request()->tag();
    const auto& body = answer->body();
    if (!eng::Files::shared().write(path, body.data(), body.size()))
        eng::log("ads: cannot write %s", path.c_str());
}

void PublicADS::downLoadImgBack(eng::Node*, eng::HttpResponse* answer) {
    if (!answer) return;
    const std::string& tag = answer->request()->tag();
    eng::log("%s completed", tag.c_str());
    // A failed or empty download keeps the picture we have rather than replace it
    // with an error page.
    if (!answer->succeeded()) {
        eng::log("ads: picture download failed (%s); keeping the old file",
                 answer->error().c_str());
        return;
    }
    if (answer->body().empty()) {
        eng::log("ads: picture download is empty; keeping the old file");
        return;
    }
    std::string path = eng::Files::shared().writableDir() + tag;
    const auto& body = answer->body();
    if (!eng::Files::shared().write(path, body.data(), body.size())) {
        eng::log("ads: cannot write %s", path.c_str());
        return;
    }
    // The cache must not go on showing an older picture of the same name.
    eng::TextureCache::shared().remove(path);
    // Set last, when the new file is written and the old texture is out of the cache, since
    // setADsShow takes it as leave to load the file.
    imageReady = true;
}

// ---- the recommendation and the show decision

eng::Ref<ADS> PublicADS::getCurrentAds(const std::string& answer) {
    Json::Value root;
    std::string why;
    if (!parseJson(answer, root, &why)) {
        eng::log("ads: the recommendation is not JSON (%s)", why.c_str());
        // Bad text gives an empty ADS and not null, which lets setShowAds dereference the result
        // unchecked.
        return ADS::create();
    }
    return currentAds(root);
}

eng::Ref<ADS> PublicADS::currentAds(const Json::Value& root) {
    eng::Ref<ADS> ads = ADS::create();
    const Json::Value* list = resourceList(root);
    if (!list) return ads;
    for (const Json::Value& element : *list) {
        // The loop does not stop at a match, so the last one wins entirely: if the first match has
        // a subtitle and the second has none, the subtitle ends up empty.
        if (!hasOrder(element, displayOrder)) continue;
        ads->action = textOf(element, "action");
        ads->title = textOf(element, "title");
        ads->subtitle = textOf(element, "subtitle");
    }
    return ads;
}

eng::Ref<ADS> PublicADS::getLocalAds() {
    std::string path = eng::Files::shared().writableDir() + kListFile;
    if (!isFileExist(path)) return ADS::create();
    eng::log("file is exit");
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char chunk[16384];
    // The last read usually comes up short and fails, and gcount then tells how much it still
    // delivered. A file of 20000 bytes gives 16384, then 3616, then 0, which ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, size_t(in.gcount()));
        // Checked after each chunk, so a huge file is given up early: the text never exceeds the
        // limit of 262144 bytes by more than one chunk.
        if (text.size() > kMaxAnswerBytes) {
            eng::log("ads: the cached recommendation is larger than %zu bytes; not used",
                     kMaxAnswerBytes);
            return ADS::create();
        }
    }
    return getCurrentAds(text);
}

void PublicADS::setShowAds(const std::string& answer, bool check) {
    if (check)
        storeShowDecision(*getCurrentAds(answer));
    else
        storeShow(false);
}

void PublicADS::storeShowDecision(const ADS& ads) {
    // A missing package id becomes an empty text. It has no characters, so the decision below is
    // false whatever the Java side answers.
    const std::string package = ads.subtitle.value_or("");
    bool installed = JNItools::callJavaStaticStringMathodgetbool("isAppInstalled", package.c_str());
    // Characters, not bytes: a package id of one CJK character is still one character.
    storeShow(!installed && eng::utf8ToCodepoints(package).size() > 1);
}

void PublicADS::storeShow(bool allowed) {
    eng::log("################setShowAds  isshow:%d", allowed ? 1 : 0);
    eng::Settings& settings = eng::Settings::shared();
    settings.setBool(kShowKey, allowed);
    settings.flushLater();  // an HTTP answer is delivered on the drawing thread
}

bool PublicADS::isShowAds() {
    int c = showCount;
    // The default is true, so before any decision was stored the setting does not stop the tile;
    // imageReady still does.
    bool show = eng::Settings::shared().getBool(kShowKey, true);
    // The first allowed call takes the count from 0 to 1 and returns true. The next takes it to 2,
    // fails the test below, puts it back to 1 and returns false, as do all later ones. A call
    // while the setting is off leaves the count alone.
    if (show) showCount = ++c;
    if (c <= 1) return show;
    showCount = 1;
    return false;
}

bool PublicADS::setADsShow(eng::Layer* layer) {
    if (!layer) {
        eng::log("ads: no layer to show the recommendation in");
        return false;
    }
    // Asked before isShowAds because that call uses up the single yes of the process; a visit
    // without network must not spend it.
    if (!JNItools::callJavaStaticVoidMathodgetbool("isNetWork")) return false;
    if (!isShowAds()) return false;
    // A picture file left by an earlier run is not enough: it has to have been saved in this
    // process.
    if (!imageReady) return false;
    std::string path = getAdsImgPath();
    eng::log("path: %s", path.c_str());
    if (!isFileExist(path)) return false;
    eng::Ref<eng::Texture> picture = usablePicture(path);
    if (!picture) return false;
    eng::Ref<OVCommendSprite> tile = OVCommendSprite::CreateSpriteWithTexture(std::move(picture));
    if (!tile) return false;
    tile->setScaleX(OVCommendSprite::kScaleX);
    layer->add(tile, OVCommendSprite::kZOrder, OVCommendSprite::kTag);
    eng::log("show net file");
    return true;
}

eng::Ref<eng::Texture> PublicADS::usablePicture(const std::string& path) {
    eng::TextureCache& cache = eng::TextureCache::shared();
    eng::Ref<eng::Texture> picture = cache.get(path);  // the header only
    if (!picture) return {};
    // A picture larger than the tile can show is refused before its pixels take
    // memory; one that does not decode whole (cut short) would draw as a blank box.
    if (picture->width() > kMaxPictureSide || picture->height() > kMaxPictureSide) {
        eng::log("ads: the picture of %dx%d is refused (at most %dx%d)", picture->width(),
                 picture->height(), kMaxPictureSide, kMaxPictureSide);
        // Taken out of the cache so the refused texture does not stay there; the local reference
        // keeps it valid until the return.
        cache.remove(path);
        return {};
    }
    if (picture->pixels().empty()) {
        eng::log("ads: the picture does not decode whole; no tile");
        cache.remove(path);
        return {};
    }
    return picture;
}

bool PublicADS::isFileExist(const std::string& path) {
    if (path.empty()) return false;
    // Opening for reading also tests access, so a file that exists but cannot be read counts as
    // missing.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::string PublicADS::getAdsImgPath() {
    // Must give the same path that downLoadImgBack writes, the directory plus the request's tag,
    // or the saved picture will not be found.
    return eng::Files::shared().writableDir() + kImageFile;
}
