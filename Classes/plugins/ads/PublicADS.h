#pragma once
// The recommendation fetcher: at launch a worker thread posts the request, the
// answer (on the drawing thread) picks the app with our display order, caches
// the answer and its picture in the writable directory and decides whether the
// app may be advertised. The home menu then asks setADsShow for the tile.
#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/Object.h"

namespace Json {
class Value;
}
namespace eng {
class HttpResponse;
class Layer;
class Node;
class Texture;
}  // namespace eng

// One recommended app; a field stays empty when no element of the list matched.
class ADS : public eng::Object {
  public:
    static eng::Ref<ADS> create() { return eng::make<ADS>(); }

    std::optional<std::string> action;    // download address of the app
    std::optional<std::string> title;     // app name
    std::optional<std::string> subtitle;  // Android package id
};

class PublicADS : public eng::Object {
  public:
    // Room of the address and request buffers, terminator included.
    static constexpr size_t kBufferSize = 256;
    // Names in the writable directory, also the tags of the two requests.
    static constexpr const char* kListFile = "recommendlist";
    static constexpr const char* kImageFile = "RecommendImg.jpg";
    // Settings key: may the last answer's app be advertised.
    static constexpr const char* kShowKey = "adsisshow";

    // Limits on what one answer can make us do: larger answers are refused, and
    // of its matching elements only the first few have their pictures fetched.
    static constexpr size_t kMaxAnswerBytes = 256u << 10;
    static constexpr int kMaxPictureRequests = 4;
    // The largest picture the tile shows; a larger one is refused undecoded.
    static constexpr int kMaxPictureSide = 2048;

    // Where launch posts the request, after the server address.
    static constexpr const char* kEndpointPath = "/api/app/resourcelist_ng.json?";
    // The server address up to the path, in place of the build setting (the
    // desktop program's --rec-server); "" goes back to the build setting.
    static void setServerAddress(const std::string& address);
    static const std::string& serverAddress();

    // The process-wide fetcher, made and initialised on first use.
    static PublicADS* sharedPublicADS();

    ~PublicADS() override;

    virtual bool init();
    virtual const char* getAdsURL();
    virtual const char* getRequestData();
    // A ready request text; refused (logged, false) when it does not fit the buffer.
    virtual bool setRequestData(const char* text);
    virtual int getDisplayOrder();
    virtual void setDisplayOrder(int order);

    // Refused (logged, false, old value kept) when it does not fit the buffer.
    bool setAdsUrl(const char* url);
    // "appId=%d&fetchGroup=%d&categoryName=%s&resourceType=%d&pageFetchId=%d".
    bool setRequestData(int appId, const char* categoryName, int fetchGroup, int resourceType,
                        int pageFetchId);

    // Who receives the picture download. The target is kept alive while it is set.
    template <class T>
    void setdownLoadImgCallback(T* target, void (T::*selector)(eng::Node*, eng::HttpResponse*)) {
        setImageReceiver(target, [target, selector](eng::Node* node, eng::HttpResponse* answer) {
            (target->*selector)(node, answer);
        });
    }

    // Starts the background fetch and returns at once: 0 when the worker started.
    int getAds();
    int getAds_thread_start();
    static void* getAds_thread_run(void* arg);

    // Answers, on the drawing thread.
    void getRecommendFinish(eng::Node* node, eng::HttpResponse* answer);
    void downLoadImgBack(eng::Node* node, eng::HttpResponse* answer);
    void saveImageList(eng::HttpResponse* answer);

    // The matching app of an answer text, or of the cached list.
    eng::Ref<ADS> getCurrentAds(const std::string& answer);
    eng::Ref<ADS> getLocalAds();

    // Stores whether the answer's app may be advertised (never with check false).
    void setShowAds(const std::string& answer, bool check);
    // Yes at most once per process, and only while "adsisshow" is set.
    bool isShowAds();
    // Adds the recommended-app tile to `layer` when it may be shown; true when added.
    bool setADsShow(eng::Layer* layer);

    bool isFileExist(const std::string& path);
    std::string getAdsImgPath();

    // The picture of the current recommendation was saved in this process.
    bool imageReady = false;

    // True while a worker thread has not yet handed its request to the HTTP
    // client: until then the client looks idle although a request is coming.
    static bool workerRunning();

    // Tests only: forgets the shared fetcher, so the next sharedPublicADS()
    // starts over as a new process would (show count, buffers, imageReady).
    static void resetSharedForTesting();

  private:
    friend eng::Ref<PublicADS> eng::make<PublicADS>();
    PublicADS() = default;

    bool copyInto(char* buffer, const char* text, const char* what);
    eng::Ref<ADS> currentAds(const Json::Value& root);
    // The downloaded picture when the tile can show it, else null (logged).
    eng::Ref<eng::Texture> usablePicture(const std::string& path);
    void storeShowDecision(const ADS& ads);
    void storeShow(bool allowed);
    void setImageReceiver(eng::Object* target,
                          std::function<void(eng::Node*, eng::HttpResponse*)> selector);
    void requestImage(const std::string& url);

    std::unique_ptr<char[]> adsUrl;
    std::unique_ptr<char[]> requestData;
    int displayOrder = 1;
    eng::Object* imageTarget = nullptr;  // the fetcher itself after init
    std::function<void(eng::Node*, eng::HttpResponse*)> imageSelector;
    eng::Ref<eng::Object> heldTarget;  // a receiver other than the fetcher, kept alive
    pthread_t thread{};
    int showCount = 0;

    static std::atomic<int> workers;
};
