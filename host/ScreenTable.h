#pragma once
// Every screen the program can open by its class name (`--open NAME`, the
// script command `open NAME`, `--list-screens`), with what it is. Opening one
// does what a menu entry does: the screen's story becomes the current one, so
// its home leads to that story's menu, and the running scene is replaced.
// A screen that takes a number is named "NAME:N" (the brush reward: the brush
// a game asks for), or NAME alone for its usual number.
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace eng::host {

struct ScreenEntry {
    const char* name;  // the screen's class name
    const char* what;
    int story;        // 1..4: becomes the current story; 0: leaves it as it is
    bool stopsMusic;  // the corner buttons stop the home menu's music first
    Ref<Scene> (*build)();
    // A screen that takes a number: built with it, from `least` to `most`.
    Ref<Scene> (*buildWith)(int) = nullptr;
    int least = 0, most = 0, usual = 0;
};

// What "NAME" or "NAME:N" asks for.
struct ScreenChoice {
    const ScreenEntry* screen = nullptr;
    int number = 0;
};

const std::vector<ScreenEntry>& screenTable();
// The entry named exactly `name`, or null.
const ScreenEntry* findScreen(const std::string& name);
// Up to three names close to `name` (spelling, case, a part of it), best first.
std::vector<std::string> closeScreenNames(const std::string& name);
// "no screen 'X' (close: A, B); --list-screens shows them all"
std::string unknownScreenMessage(const std::string& name);
// "NAME" or "NAME:N"; false with what is wrong (an unknown name, a bad number).
bool chooseScreen(const std::string& text, ScreenChoice* choice, std::string* error);
// One line a screen: the name, padded, and what it is.
std::string screenListText();
// Sets the story and replaces the running scene; false when the screen can't be built.
bool openScreen(const ScreenChoice& choice);

}  // namespace eng::host
