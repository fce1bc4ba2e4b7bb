#pragma once
// Opens screens by name (`--open NAME`, the script command `open NAME`) for a host.
// The app's first scene (the home menu, once the movie is over) replaces whatever
// runs when it comes, so a screen asked for before it is up is held and opened as
// soon as it is, in the order asked, whichever line of a script asked.
#include <functional>
#include <string>
#include <vector>

#include "host/ScreenTable.h"

namespace eng::host {

class ScreenOpener {
  public:
    // opened: told each name as its screen opens (the desktop records it);
    // logPrefix: how a late failure's log line starts ("host", "page").
    explicit ScreenOpener(const char* logPrefix, std::function<void(const std::string&)> opened = {});
    ~ScreenOpener();
    ScreenOpener(const ScreenOpener&) = delete;
    ScreenOpener& operator=(const ScreenOpener&) = delete;

    // False with what is wrong for an unknown name, or a screen that cannot be built now.
    bool open(const std::string& name, std::string* error);
    // The app's first scene is up.
    bool appShown();
    // Drops what is held (the host is going).
    void stop();

  private:
    bool openNow(const std::string& name, const ScreenChoice& choice, std::string* error);

    const char* logPrefix_;
    std::function<void(const std::string&)> opened_;
    int hook_ = 0;
    std::vector<std::string> pending_;  // asked before the first scene was up
    bool firstSceneShown_ = false;
};

}  // namespace eng::host
