/*
 * Connects the app's calls to its Java side with the page's scripts and sends the page's answers
 * back through AndroidToolsForNative. The constructor fills the in-process table with callbacks,
 * and install() makes it the Java side. A movie or close request goes out to the page and is
 * answered later through movieEnded() or closeAnswered(), unless the page is scripted or has no
 * movie, when the answer is produced here.
 */
#include "web/PageJava.h"

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <sstream>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "shell/AndroidToolsForNative.h"

// Page.js
extern "C" {
int web_play_movie();
void web_close_dialog();
void web_open_address(const char* url);
void web_offer_download(const char* path);
void web_java_call(const char* method, const char* text, int number);
int web_online();
}

namespace eng::web {

namespace {
// "downurl" of the download request the app hands over (a JSON object text).
std::string downloadAddress(const std::string& request) {
    // A text that doesn't parse, isn't an object or has no string "downurl" gives "", which the
    // caller logs instead of opening. The object test comes before the lookup because indexing
    // another kind of value by name is an error in JsonCpp.
    Json::CharReaderBuilder b;
    Json::Value v;
    std::string errors;
    std::istringstream in(request);
    if (!Json::parseFromStream(b, in, &v, &errors) || !v.isObject() || !v["downurl"].isString())
        return "";
    return v["downurl"].asString();
}
}  // namespace

PageJava::PageJava(const PageOptions& options) : options_(options) {
    side_.network = !options_.offline;
    side_.installed.insert(options_.installed.begin(), options_.installed.end());
    // The callbacks hold this object's address, so it must stay in place and outlive the calls
    // made through the table.
    side_.onPlayMovie = [this] { playMovie(); };
    side_.onCloseDialog = [this] { closeDialog(); };
    side_.onCall = [this](const host::JavaSide::Call& call) {
        const std::string& m = call.method;
        std::string text = call.args.empty() ? "" : call.args[0];
        // The page receives a fixed shape, one text and one number: a missing argument becomes ""
        // or 0.
        int number = call.args.size() > 1 ? std::atoi(call.args[1].c_str()) : 0;
        web_java_call(m.c_str(), text.c_str(), number);
        // Asked at the moment of the question: the browser knows when it goes offline.
        if (m == "isNetWork") side_.network = !options_.offline && web_online();
        if (m == "sendMSG_downApp") {
            std::string url = downloadAddress(text);
            if (url.empty())
                log("page: the download request names no address");
            else
                web_open_address(url.c_str());
        }
        if (m == "sendMSG_UpdateMediaImages") web_offer_download(text.c_str());
        if (m == "sendMSG_toNetWeixing")
            log("page: the WeChat page is the phone's; nothing opens here");
    };
}

PageJava::~PageJava() {
    // A hook still waiting for its frame holds this object's address and must not run after it is
    // gone.
    if (movieHook_) Director::shared().removeFrameHook(movieHook_);
}

void PageJava::install() {
    side_.install();
}

void PageJava::playMovie() {
    // A scripted page is timed by its commands: no movie plays there.
    if (!options_.script && web_play_movie()) {
        moviePlaying_ = true;
        return;
    }
    // No movie: it ends on the next frame, as the desktop's.
    if (movieHook_) Director::shared().removeFrameHook(movieHook_);
    // The end is reported from a frame hook, not from inside the app's own request to play. The
    // hook removes itself so it reports once, and 0 marks that none is waiting.
    movieHook_ = Director::shared().addFrameHook([this](float) {
        Director::shared().removeFrameHook(movieHook_);
        movieHook_ = 0;
        AndroidToolsForNative::nativePlayMovieEnd();
    });
}

void PageJava::movieEnded() {
    // An end with no movie running, or a second one for the same movie, is dropped, so the app
    // hears of each end once.
    if (!moviePlaying_) return;
    moviePlaying_ = false;
    AndroidToolsForNative::nativePlayMovieEnd();
}

void PageJava::closeDialog() {
    if (options_.script) {
        closeAnswered(options_.closeAnswer);
        return;
    }
    web_close_dialog();  // answered later through closeAnswered
}

void PageJava::closeAnswered(bool close) {
    // The listener is told before the app acts on the answer.
    if (onCloseAnswer) onCloseAnswer(close);
    if (close)
        AndroidToolsForNative::nativeCloseApp();
    else
        AndroidToolsForNative::nativeCancleCloseApp();
}

}  // namespace eng::web
