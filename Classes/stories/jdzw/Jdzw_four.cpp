/*
 * Narrates with two clips, then swaps a still turtle sprite for an animated one and back again.
 * The swap relies on the art table, which starts one sprite shown and the other hidden at the same
 * position. build gets no touch spots, and the page turns by its cue at 45 s.
 */
#include "stories/jdzw/Jdzw_four.h"

#include "engine/action/Actions.h"
#include "stories/jdzw/Jdzw_five.h"
#include "stories/jdzw/Jdzw_three.h"

namespace act = eng::act;
using P = Jdzw_four;

namespace {
// clang-format off
using Art = StoryPage::Art;

const Art kArt[] = {
    // id              kind             picture              position      z   start
    {P::Bg,           Art::Background, "jdzw_p4bg.jpg",     {512, 384},   10},
    {P::Strip1,       Art::Strip,      "jdzw_p4_1.png",     {351, 152},   20},
    {P::Strip2,       Art::Strip,      "jdzw_p4_2.png",     {818, 213},   20},
    {P::TurtleStill,  Art::Frame,      "jdzw_p4wugui1.png", {234, 434},   20},
    {P::TurtleMoving, Art::Frame,      "jdzw_p4wugui2.png", {234, 434},   20, Art::Hidden},
};

// No cue here opens touches. kReminderAt goes in as .openAt instead, 8 s before the turn.
const StoryPage::Cue<P> kCues[] = {
    // time  operation                    clip            strip  reaction
    {1,     "playTheFirstWordAndMusic",  "jdzw_4-1.mp3", 1},
    {19,    "playTheSecondWordAndMusic", "jdzw_4-2.mp3", 2},
    {28,    "wuguiAction",               nullptr,        0, &P::wuguiAction},
    {45,    "bgIsBecomeingTheNext",      nullptr,        0, &P::bgIsBecomeingTheNext},
};
// clang-format on

constexpr float kReminderAt = 37;
// Matches the frame run in wuguiAction: pictures 2 to 5 at 0.2 s each take 0.8 s, and five rounds
// take 4 s. A smaller value would hide the turtle in mid-swim.
constexpr float kSwim = 4;  // the moving turtle stands in for the still one this long
}  // namespace

eng::Ref<eng::Scene> Jdzw_four::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_four> Jdzw_four::create() {
    return eng::create<Jdzw_four>();
}

bool Jdzw_four::init() {
    if (!initPage(Book::Jdzw)) return false;
    build<P>(this,
             {.atlases = {"jdzw_otherImages.plist", "FourthImages.plist"},
              .forward = {"bgIsBecomeingTheNext", &Jdzw_five::scene, 0.8f},
              .backward = {"backBefore", &Jdzw_three::scene, 0.8f},
              .openAt = kReminderAt,
              .touchCancelsTurn = false},
             kArt, kCues);
    return true;
}

// Both sequences wait for kSwim, so one turtle goes as the other appears and they change back
// together, from 28 s to 32 s. With unequal waits there would be two turtles or none for a while.
void Jdzw_four::wuguiAction() {
    if (eng::Sprite* moving = art(TurtleMoving)) {
        moving->run(act::sequence(act::show(), act::delay(kSwim), act::hide()));
        playFrames(TurtleMoving, "jdzw_p4wugui%d.png", 2, 5, 0.2f, 5);
    }
    if (eng::Sprite* still = art(TurtleStill))
        still->run(act::sequence(act::hide(), act::delay(kSwim), act::show()));
    // Sounds at 31 s, 3 s into the swim and 1 s before the still turtle returns.
    scheduleOnce(
        "wuiguiEffect", [this](float) { wuiguiEffect(); }, 3);
}

void Jdzw_four::wuiguiEffect() {
    play("jdzw_1-wugui.mp3");
}
