// The storybook app in a web page. page/page.js hands the page's settings
// over as options, mounts the writable folder from IndexedDB and loads the
// pack before this runs; storybook.command() and the rest of the automation
// interface call the exports below.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "web/PageHost.h"
#include "web/PageOptions.h"

namespace {
eng::web::PageHost* page = nullptr;  // lives as long as the page
std::string answer;                  // the last text handed to the page
}  // namespace

extern "C" {

// Page.js shows what went wrong when the page could not start.
void web_failed(const char* why);

int main(int argc, char** argv) {
    eng::web::PageOptions options;
    std::string error;
    if (!eng::web::parsePageOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        web_failed(("storybook: " + error + "\nsettings:\n" + eng::web::pageOptionsHelp()).c_str());
        return 2;
    }
    page = new eng::web::PageHost(options);
    if (!page->setUp(&error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        web_failed(("storybook: " + error).c_str());
        return 2;
    }
    page->start();
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_command(const char* line) {
    answer = page ? page->command(line ? line : "") : "error: the app has not started";
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE int web_net_settled() {
    return page && page->netSettled() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* web_trace(int from) {
    answer = page ? page->trace(size_t(from < 0 ? 0 : from)) : "";
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* web_frames(int from) {
    answer = page ? page->frames(size_t(from < 0 ? 0 : from)) : "[]";
    return answer.c_str();
}

EMSCRIPTEN_KEEPALIVE void web_movie_ended() {
    if (page) page->java().movieEnded();
}

EMSCRIPTEN_KEEPALIVE void web_close_answer(int close) {
    if (page) page->java().closeAnswered(close != 0);
}

}  // extern "C"
