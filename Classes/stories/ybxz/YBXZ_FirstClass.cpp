/*
 * Describes the title page in one constant table and leaves the work to initTitle. The back key is
 * set to be ignored, and no background music or volumes are given, so those fields keep their
 * defaults.
 */
#include "stories/ybxz/YBXZ_FirstClass.h"

#include "stories/ybxz/ybxz_one.h"

namespace {
const StoryTitle::Title kTitle = {
    .book = Book::Ybxz,
    .cover = "ybxz_begin.png",
    .start = "ybxz_niu.png",
    .clip = "ybxz-timu.mp3",
    .delay = 2.0f,
    .backKey = StoryTitle::BackKey::Ignored,
    .pageOne = &ybxz_one::scene,
};
}  // namespace

eng::Ref<eng::Scene> YBXZ_FirstClass::scene() {
    return eng::Scene::holding(create());
}

eng::Ref<YBXZ_FirstClass> YBXZ_FirstClass::create() {
    return eng::create<YBXZ_FirstClass>();
}

bool YBXZ_FirstClass::init() {
    return initTitle(kTitle);
}
