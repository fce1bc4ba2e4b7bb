/*
 * Maps screen names to the functions that build their scenes. The list text, the exact lookup, the
 * near-name hints and the opening all work from kScreens. A request goes through chooseScreen,
 * which splits off a number and checks it against the entry; the resulting ScreenChoice goes to
 * openScreen, which sets the story, stops the music where asked, builds the scene and hands it to
 * the Director. An entry needs either build or buildWith, since openScreen calls build whenever
 * buildWith is null.
 */
#include "host/ScreenTable.h"

#include <algorithm>
#include <cctype>

#include "drawing/OVCanvasScene.h"
#include "drawing/OVNewBrushScene.h"
#include "engine/audio/Audio.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "games/OVBeeKissScene.h"
#include "games/OVBigFishEatScene.h"
#include "games/OVBubbleScene.h"
#include "games/OVCardScene.h"
#include "games/OVFishCardScene.h"
#include "games/OVGame4CloudScene.h"
#include "games/OVLadyBugScene.h"
#include "games/OVMonsterScene.h"
#include "home/ChooseStoryLayer.h"
#include "parentread/OVParentReadScene.h"
#include "shell/StoryApplication.h"
#include "stories/hjhw/Five_ProudFox.h"
#include "stories/hjhw/Four_ShaTiger.h"
#include "stories/hjhw/NYFirst.h"
#include "stories/hjhw/NYGameOver.h"
#include "stories/hjhw/One_hungryTiger.h"
#include "stories/hjhw/Six_End.h"
#include "stories/hjhw/Three_lieFox.h"
#include "stories/hjhw/Two_FoxCome.h"
#include "stories/jdzw/Jdzw_FirstClass.h"
#include "stories/jdzw/Jdzw_GameOverClass.h"
#include "stories/jdzw/Jdzw_five.h"
#include "stories/jdzw/Jdzw_four.h"
#include "stories/jdzw/Jdzw_one.h"
#include "stories/jdzw/Jdzw_six.h"
#include "stories/jdzw/Jdzw_three.h"
#include "stories/jdzw/Jdzw_two.h"
#include "stories/ybxz/YBXZ_FirstClass.h"
#include "stories/ybxz/ybxz_GameOverClass.h"
#include "stories/ybxz/ybxz_five.h"
#include "stories/ybxz/ybxz_four.h"
#include "stories/ybxz/ybxz_one.h"
#include "stories/ybxz/ybxz_six.h"
#include "stories/ybxz/ybxz_three.h"
#include "stories/ybxz/ybxz_two.h"
#include "stories/zsms/ZSMS_FirstClass.h"
#include "stories/zsms/ZSMS_GameOverClass.h"
#include "stories/zsms/ZSMS_five.h"
#include "stories/zsms/ZSMS_four.h"
#include "stories/zsms/ZSMS_one.h"
#include "stories/zsms/ZSMS_six.h"
#include "stories/zsms/ZSMS_three.h"
#include "stories/zsms/ZSMS_two.h"

namespace eng::host {

namespace {

// The build field takes a function without parameters, so this wraps sceneWithSate with its two
// arguments fixed.
Ref<Scene> carousel() {
    return ChooseStoryLayer::sceneWithSate(StateCarousel, false);
}

// The brush reward over a scene of its own, as a won game lays it over its scene.
Ref<Scene> brushReward(int asked) {
    // createWithScene works on an existing scene, so one is made first. If either step fails an
    // empty Ref is returned, which openScreen reports as a screen that could not be built.
    Ref<Scene> scene = Scene::create();
    if (!scene || !OVNewBrushScene::createWithScene(scene.get(), asked)) return {};
    return scene;
}

// Book numbers as the home menu counts them.
constexpr int kHjhw = 1, kZsms = 2, kYbxz = 3, kJdzw = 4;

// clang-format off
const std::vector<ScreenEntry> kScreens = {
    // name                  what                                              story  music off
    {"ChooseStoryLayer",     "home menu: the carousel of story books",          0,     false, carousel},
    {"OVCanvasScene",        "drawing canvas with the brushes won",              0,     true,  OVCanvasScene::scene},
    {"OVParentReadScene",    "reading guide for parents",                        0,     true,  OVParentReadScene::scene},
    {"OVNewBrushScene",      "brush reward; OVNewBrushScene:N for brush N as a game asks (1..19, 13 if none)",
                                                                                 0,     false, nullptr, brushReward, 1, 19, 13},

    {"NYFirst",              "fox and tiger: title page",                        kHjhw, false, NYFirst::scene},
    {"One_hungryTiger",      "fox and tiger: page 1 (the story entry)",          kHjhw, false, One_hungryTiger::scene},
    {"Two_FoxCome",          "fox and tiger: page 2",                            kHjhw, false, Two_FoxCome::scene},
    {"Three_lieFox",         "fox and tiger: page 3",                            kHjhw, false, Three_lieFox::scene},
    {"Four_ShaTiger",        "fox and tiger: page 4",                            kHjhw, false, Four_ShaTiger::scene},
    {"Five_ProudFox",        "fox and tiger: page 5",                            kHjhw, false, Five_ProudFox::scene},
    {"Six_End",              "fox and tiger: page 6",                            kHjhw, false, Six_End::scene},
    {"NYGameOver",           "fox and tiger: ending page",                       kHjhw, false, NYGameOver::scene},
    {"OVMonsterScene",       "fox and tiger: game one, the monster",             kHjhw, false, OVMonsterScene::scene},
    {"OVLadyBugScene",       "fox and tiger: game two, the ladybugs",            kHjhw, false, OVLadyBugScene::scene},

    {"ZSMS_FirstClass",      "three in the morning: title page",                 kZsms, false, ZSMS_FirstClass::scene},
    {"ZSMS_one",             "three in the morning: page 1 (the story entry)",   kZsms, false, ZSMS_one::scene},
    {"ZSMS_two",             "three in the morning: page 2",                     kZsms, false, ZSMS_two::scene},
    {"ZSMS_three",           "three in the morning: page 3",                     kZsms, false, ZSMS_three::scene},
    {"ZSMS_four",            "three in the morning: page 4",                     kZsms, false, ZSMS_four::scene},
    {"ZSMS_five",            "three in the morning: page 5",                     kZsms, false, ZSMS_five::scene},
    {"ZSMS_six",             "three in the morning: page 6",                     kZsms, false, ZSMS_six::scene},
    {"ZSMS_GameOverClass",   "three in the morning: ending page",                kZsms, false, ZSMS_GameOverClass::scene},
    {"OVCardScene",          "three in the morning: game one, the cards",        kZsms, false, OVCardScene::scene},
    {"OVBubbleScene",        "three in the morning: game two, the bubbles",      kZsms, false, OVBubbleScene::scene},

    {"YBXZ_FirstClass",      "snipe and clam: title page",                       kYbxz, false, YBXZ_FirstClass::scene},
    {"ybxz_one",             "snipe and clam: page 1 (the story entry)",         kYbxz, false, ybxz_one::scene},
    {"ybxz_two",             "snipe and clam: page 2",                           kYbxz, false, ybxz_two::scene},
    {"ybxz_three",           "snipe and clam: page 3",                           kYbxz, false, ybxz_three::scene},
    {"ybxz_four",            "snipe and clam: page 4",                           kYbxz, false, ybxz_four::scene},
    {"ybxz_five",            "snipe and clam: page 5",                           kYbxz, false, ybxz_five::scene},
    {"ybxz_six",             "snipe and clam: page 6",                           kYbxz, false, ybxz_six::scene},
    {"ybxz_GameOverClass",   "snipe and clam: ending page",                      kYbxz, false, ybxz_GameOverClass::scene},
    {"OVFishCardScene",      "snipe and clam: game one, the sea flip-cards",     kYbxz, false, OVFishCardScene::scene},
    {"OVGame4CloudScene",    "snipe and clam: game two, the clouds",             kYbxz, false, OVGame4CloudScene::scene},

    {"Jdzw_FirstClass",      "frog in the well: title page",                     kJdzw, false, Jdzw_FirstClass::scene},
    {"Jdzw_one",             "frog in the well: page 1 (no menu entry)",         kJdzw, false, Jdzw_one::scene},
    {"Jdzw_two",             "frog in the well: page 2",                         kJdzw, false, Jdzw_two::scene},
    {"Jdzw_three",           "frog in the well: page 3",                         kJdzw, false, Jdzw_three::scene},
    {"Jdzw_four",            "frog in the well: page 4",                         kJdzw, false, Jdzw_four::scene},
    {"Jdzw_five",            "frog in the well: page 5",                         kJdzw, false, Jdzw_five::scene},
    {"Jdzw_six",             "frog in the well: page 6",                         kJdzw, false, Jdzw_six::scene},
    {"Jdzw_GameOverClass",   "frog in the well: ending page",                    kJdzw, false, Jdzw_GameOverClass::scene},
    {"OVBigFishEatScene",    "frog in the well: game one, the big fish (no menu entry)", kJdzw, false, OVBigFishEatScene::scene},
    {"OVBeeKissScene",       "frog in the well: game two, the bees (no menu entry)",     kJdzw, false, OVBeeKissScene::scene},
};
// clang-format on

std::string lower(std::string s) {
    // tolower expects the value of an unsigned char, and a plain char may be negative for bytes
    // above 127, so the cast is needed.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Edits (insert, delete, replace) from a to b.
size_t distance(const std::string& a, const std::string& b) {
    // Levenshtein distance with one row in place of the full table. After round i, row[j] is the
    // cost of turning the first i letters of a into the first j letters of b.
    std::vector<size_t> row(b.size() + 1);
    // Turning nothing into the first j letters of b takes j inserts.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous round's row[j - 1], which has been overwritten by the time
        // row[j] needs it. Column 0 is the cost of deleting the first i letters of a.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            // The three choices are deleting a letter of a, inserting one of b, and keeping or
            // replacing. From "tap" to "top" the row goes 0 1 2 3, then 1 0 1 2, then 2 1 1 2,
            // then 3 2 2 1, so the distance is 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

// The vector is filled during static initialisation, so code that runs before main in another file
// must not count on it. It is const afterwards, so pointers to its entries stay good while the
// program runs.
const std::vector<ScreenEntry>& screenTable() {
    return kScreens;
}

const ScreenEntry* findScreen(const std::string& name) {
    // Case matters here: "jdzw_one" finds nothing, while closeScreenNames would offer Jdzw_one.
    for (const ScreenEntry& s : kScreens)
        if (name == s.name) return &s;
    return nullptr;
}

std::vector<std::string> closeScreenNames(const std::string& name) {
    const std::string want = lower(name);
    if (want.empty()) return {};
    std::vector<std::pair<size_t, std::string>> scored;
    for (const ScreenEntry& s : kScreens) {
        std::string have = lower(s.name);
        size_t d = distance(want, have);
        // A part of the name ("bee", "jdzw_o") counts as close as a slip of spelling.
        bool part = want.size() >= 3 && have.find(want) != std::string::npos;
        // A part scores 0 and goes ahead of misspellings. The allowed distance grows with the
        // name: 2 edits for the 7 letters of Six_End, 5 for the 16 of ChooseStoryLayer. "jdzw_o"
        // gives Jdzw_one at 0, Jdzw_two at 2 and Jdzw_four at 3.
        if (part || d <= std::max<size_t>(2, have.size() / 3))
            scored.emplace_back(part ? 0 : d, s.name);
    }
    // A stable sort keeps table order among equal scores, so which names make the first three does
    // not depend on the sort's inner workings.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (size_t i = 0; i < scored.size() && i < 3; ++i) names.push_back(scored[i].second);
    return names;
}

std::string unknownScreenMessage(const std::string& name) {
    std::string text = "no screen '" + name + "'";
    std::vector<std::string> close = closeScreenNames(name);
    for (size_t i = 0; i < close.size(); ++i) text += (i ? ", " : " (close: ") + close[i];
    if (!close.empty()) text += ")";
    return text + "; --list-screens shows them all";
}

std::string screenListText() {
    std::string text;
    for (const ScreenEntry& s : kScreens) {
        std::string name = s.name;
        // Names are padded to 20 columns, so NYFirst gets 13 spaces. The size() + 1 keeps one
        // space after a name of 20 letters or more and stops resize from cutting it.
        name.resize(std::max<size_t>(name.size() + 1, 20), ' ');
        text += name + s.what + "\n";
    }
    return text;
}

// *choice is written only on success and *error only on failure, so both pointers must be valid
// and the result has to be looked at first. The stored screen pointer leads into kScreens and is
// not owned by the caller.
bool chooseScreen(const std::string& text, ScreenChoice* choice, std::string* error) {
    size_t colon = text.find(':');
    std::string name = text.substr(0, colon);
    const ScreenEntry* screen = findScreen(name);
    if (!screen) {
        *error = unknownScreenMessage(text);
        return false;
    }
    // A bare name uses the entry's usual number: 13 for OVNewBrushScene, and 0 for the others,
    // whose build function takes none.
    int number = screen->usual;
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        // At most six digits keep std::stoi from throwing out_of_range, and a sign or a space
        // fails the digit test. "OVNewBrushScene:07" gives 7; "OVNewBrushScene:" is refused for
        // its missing digits, and "NYFirst:1" because that entry has no buildWith.
        bool ok = screen->buildWith && !digits.empty() && digits.size() <= 6 &&
                  digits.find_first_not_of("0123456789") == std::string::npos;
        number = ok ? std::stoi(digits) : 0;
        // Both ends are allowed: 19 passes, while 20 gives "OVNewBrushScene takes a number 1..19,
        // not '20'".
        if (!ok || number < screen->least || number > screen->most) {
            *error = screen->buildWith
                         ? name + " takes a number " + std::to_string(screen->least) + ".." +
                               std::to_string(screen->most) + ", not '" + digits + "'"
                         : name + " takes no number";
            return false;
        }
    }
    *choice = {screen, number};
    return true;
}

bool openScreen(const ScreenChoice& choice) {
    // The screen pointer is used without a null test, so choice must be one that chooseScreen
    // filled in.
    const ScreenEntry& screen = *choice.screen;
    // The story first: a screen may read it while it is built.
    if (screen.story) StoryApplication::setStory(screen.story);
    if (screen.stopsMusic) Audio::shared().stopMusic();
    // Building comes before replaceScene, so a null scene leaves the running one in place; the
    // story and music steps above have been done by then.
    Ref<Scene> scene = screen.buildWith ? screen.buildWith(choice.number) : screen.build();
    if (!scene) {
        logWarning("open: the screen %s could not be built", screen.name);
        return false;
    }
    Director::shared().replaceScene(scene);
    return true;
}

}  // namespace eng::host
