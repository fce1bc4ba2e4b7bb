/*
 * Describes a story's title page as one table and leaves the behaviour to the StoryTitle base:
 * init() passes the table on, and its pageOne entry leads to ZSMS_one.
 */
#include "stories/zsms/ZSMS_FirstClass.h"

#include "stories/zsms/ZSMS_one.h"

namespace {
const StoryTitle::Title kTitle = {
    .book = Book::Zsms,
    .cover = "zsms_first.png",
    .start = "zsms_bofang.png",
    .clip = "zsms_timu.mp3",
    .delay = 1.0f,
    .backKey = StoryTitle::BackKey::Ignored,
    .pageOne = &ZSMS_one::scene,
    // The title clip runs on into page one.
    .silencesTurn = false,
};
}  // namespace

eng::Ref<eng::Scene> ZSMS_FirstClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<ZSMS_FirstClass> ZSMS_FirstClass::create() {
    return eng::create<ZSMS_FirstClass>();
}

bool ZSMS_FirstClass::init() {
    return initTitle(kTitle);
}
