/*
 * Fills in one constant table and hands it to the shared title code. Page one goes in as a
 * function pointer, so no page-one scene is made just by naming it here.
 */
#include "stories/jdzw/Jdzw_FirstClass.h"

#include "stories/jdzw/Jdzw_one.h"

namespace {
const StoryTitle::Title kTitle = {
    .book = Book::Jdzw,
    .cover = "jdzw_first.png",
    .start = "jdzw_button.png",
    .clip = "jdzw_timu.mp3",
    .delay = 2.0f,
    .backKey = StoryTitle::BackKey::TurnsToPageOne,
    .pageOne = &Jdzw_one::scene,
    .music = "jdzw_beijingyin.mp3",
    .musicUp = 0.8f,
    .effectsUp = 0.6f,
};
}  // namespace

eng::Ref<eng::Scene> Jdzw_FirstClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<Jdzw_FirstClass> Jdzw_FirstClass::create() {
    return eng::create<Jdzw_FirstClass>();
}

bool Jdzw_FirstClass::init() {
    return initTitle(kTitle);
}
