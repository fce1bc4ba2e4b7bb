#pragma once
// The app's Java side in a web page: the in-process table of host/JavaSide,
// answering as the page can. The intro movie is a <video> when the pack has
// one (else it ends on the next frame), the close question is asked on the
// page (a scripted page answers as told), a recommended app's download opens
// its address, the canvas's photo is offered as a download, "isNetWork" is the
// browser's online state, and analytics events go to storybook.onAnalytics.
#include <functional>

#include "host/JavaSide.h"
#include "web/PageOptions.h"

namespace eng::web {

class PageJava {
  public:
    explicit PageJava(const PageOptions& options);
    ~PageJava();
    PageJava(const PageJava&) = delete;
    PageJava& operator=(const PageJava&) = delete;

    // Installs the table as the Java side.
    void install();
    // The page's answers to the movie and the close question.
    void movieEnded();
    void closeAnswered(bool close);
    // Told each answer of the close question (true: close).
    std::function<void(bool)> onCloseAnswer;

    host::JavaSide& side() { return side_; }

  private:
    void playMovie();
    void closeDialog();

    PageOptions options_;
    host::JavaSide side_;
    int movieHook_ = 0;
    bool moviePlaying_ = false;
};

}  // namespace eng::web
