/*
 * Holds the constants of the four stories in one table and hands out a row by enum value. The rows
 * are static, so a page may keep the address it gets for its whole life.
 */
#include "stories/StoryBook.h"

#include "engine/scene/Node.h"

namespace {
// clang-format off
constexpr int kNoTag = eng::Node::kNoTag;

// key     atlas                     next               mirrored back               home
//         z    tags (next, back, home)   forward backward music                lights
const StoryBook kBooks[] = {
    {"jdzw", "jdzw_otherImages.plist", "jdzw_back.png", true, "jdzw_back.png", "jdzw_home.png",
     150, kNoTag, kNoTag, kNoTag, 0.8f, 0.8f, "jdzw_beijingyin.mp3", 1.4f},
    {"hjhw", "hjhw_otherImages.plist", "hjhw_select1.png", true, "hjhw_select1.png",
     "hjhw_home.png", 100, 300, 400, 500, 0.8f, 0.8f, "hjhw_beijingyin.mp3", 1.4f},
    {"zsms", "zsms_otherImage.plist", "zsms_select3.png", false, "zsms_select2.png",
     "zsms_select1.png", 100, kNoTag, kNoTag, kNoTag, 1.0f, 1.0f, "zsms_beijingyin.mp3", 1.4f},
    {"ybxz", "ybxz_otherImages.plist", "ybxz_arrow.png", true, "ybxz_arrow.png", "ybxz_return.png",
     100, kNoTag, kNoTag, kNoTag, 1.0f, 1.0f, "ybxz_beijingyin.mp3", 1.8f},
};
// clang-format on
}  // namespace

const StoryBook& StoryBook::of(Book book) {
    // The enum value is the row number: Zsms is 2 and reads the third row. The rows and Book must
    // stay in the same order.
    return kBooks[static_cast<int>(book)];
}
