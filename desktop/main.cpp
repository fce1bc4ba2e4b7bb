// storybook: plays the app in a window, or headless from a script.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "desktop/Host.h"
#include "desktop/LogOutput.h"
#include "desktop/Options.h"
#include "desktop/RecServer.h"
#include "desktop/Sound.h"
#include "desktop/Window.h"
#include "host/ScreenTable.h"
#include "host/ScriptRunner.h"

using namespace eng::desktop;

namespace {

int runHeadless(Host& host) {
    const Options& o = host.options();
    host.start();
    if (o.script.empty()) return 0;  // nothing asked: the app started and that is all
    eng::host::ScriptRunner runner(host);
    addNetCommand(runner);
    addSoundCommands(runner);
    if (o.script == "-") return runner.run(std::cin, std::cout, true);
    // A folder opens as a stream on Linux and then reads as empty: say so instead.
    std::error_code ec;
    if (std::filesystem::is_directory(o.script, ec)) {
        std::fprintf(stderr, "storybook: the script '%s' is a folder, not a file\n",
                     o.script.c_str());
        return 2;
    }
    std::ifstream file(o.script);
    if (!file) {
        std::fprintf(stderr, "storybook: cannot read the script '%s'\n", o.script.c_str());
        return 2;
    }
    int status = runner.run(file, std::cout, false);
    // The runner logs it too: --verbose has shown that line already.
    if (status && !o.verbose) std::fprintf(stderr, "storybook: %s\n", runner.error().c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return 0;
    }
    if (options.listScreens) {
        std::fputs(eng::host::screenListText().c_str(), stdout);
        return 0;
    }
    if (eng::host::ScreenChoice choice;
        !options.open.empty() && !eng::host::chooseScreen(options.open, &choice, &error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        return 2;
    }
    // From here the log goes to the data folder, and only its warnings to the terminal.
    LogOutput logOutput;
    logOutput.open(options.data.empty() ? defaultDataDir() : options.data, options.verbose);
    // Before the host, so it outlives the app's last request.
    RecServer recServer;
    if (!recServer.start(options, &error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        return 2;
    }
    Host host(options);
    if (!host.setUp(&error)) {
        std::fprintf(stderr, "storybook: %s\n", error.c_str());
        return 2;
    }
    return options.headless ? runHeadless(host) : runWindow(host);
}
