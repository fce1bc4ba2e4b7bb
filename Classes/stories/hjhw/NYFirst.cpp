/*
 * Fills in one settings record for the title page and hands it to initTitle, with page one given
 * as a function, so its scene is made only when that is called.
 */
#include "stories/hjhw/NYFirst.h"

#include "stories/hjhw/One_hungryTiger.h"

namespace {
const StoryTitle::Title kTitle = {
    .book = Book::Hjhw,
    .cover = "hjhw_first.png",
    .start = "hjhw_button.png",
    .clip = "hjhw_timu.mp3",
    .delay = 2.0f,
    .backKey = StoryTitle::BackKey::Off,
    .pageOne = &One_hungryTiger::scene,
};
}  // namespace

eng::Ref<eng::Scene> NYFirst::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<NYFirst> NYFirst::create() {
    return eng::create<NYFirst>();
}

bool NYFirst::init() {
    return initTitle(kTitle);
}
