// The pack's picture sizes fit the screens' layouts: touch rectangles lie on what
// the child sees, neighbours in slot tables do not overlap, pictures placed near
// an edge stay on screen, and children land where the layout expects them.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/assets_pack/PackIndex.h"

using eng::Rect;
using eng::Size;
using eng::Vec2;

namespace {

// A picture or frame of the pack placed as a screen places it.
struct Placed {
    // Key handed to packSize. In Holds, a null name means there is no inner picture.
    const char* name;
    // Where the anchor point lands, not the corner of the picture.
    Vec2 at;
    // A fraction of the scaled size, measured from the bottom-left: (0.5, 0.5) is the centre,
    // (0.5, 0) the middle of the bottom edge.
    Vec2 anchor{0.5f, 0.5f};
    float scale = 1;
};

// Turns a placement into the rectangle it covers, by stepping back from the placed point by the
// anchor's share of the scaled size. A 100 x 50 picture centred at (200, 100) with scale 0.5 is 50
// x 25, so it covers (175, 87.5, 50, 25).
Rect box(const Placed& p) {
    Size s;
    // ASSERT_TRUE would not compile here, because gtest's fatal checks return without a value. A
    // name that is not in the index therefore records a failure and the caller's check still runs.
    EXPECT_TRUE(packSize(p.name, &s)) << p.name << " is not in the pack";
    float w = s.width * p.scale, h = s.height * p.scale;
    return Rect(p.at.x - w * p.anchor.x, p.at.y - h * p.anchor.y, w, h);
}

// Shared edges count as held, so a rectangle contains itself. There is no tolerance: half a unit
// outside is outside.
bool contains(const Rect& outer, const Rect& inner) {
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
           inner.origin.x + inner.size.width <= outer.origin.x + outer.size.width &&
           inner.origin.y + inner.size.height <= outer.origin.y + outer.size.height;
}

// The comparisons are strict, so neighbours that merely touch pass: when one ends at x = 100 and
// the other starts there, 100 < 100 is false. The rectangles must cross on both axes to overlap.
bool overlaps(const Rect& a, const Rect& b) {
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// int() cuts the fraction off, so two rectangles that differ by less than one unit can print the
// same numbers in a failure message, for example 1024.4 as 1024.
std::string show(const Rect& r) {
    return "(" + std::to_string(int(r.origin.x)) + ", " + std::to_string(int(r.origin.y)) + ", " +
           std::to_string(int(r.size.width)) + ", " + std::to_string(int(r.size.height)) + ")";
}

// With this anchor the placed y is the bottom edge whatever the picture's height, so a frame at
// (272, 10) starts at y = 10 and grows upwards.
const Vec2 kBottom{0.5f, 0.0f};

// What is touched must be on what is seen: the picture holds the touch rectangle
// or the smaller picture that stands on it.
struct Holds {
    const char* what;
    Placed outer;
    Rect rect;  // used when `inner` has no name
    // Left out by the rows that give a touch rectangle. The null name is what tells the test to
    // use `rect` instead.
    Placed inner{nullptr, {}};
};
// Rows are filled by position, so one that gives an inner picture still needs `{}` in the place of
// `rect`. The button rows together set a least size for select0001.png, centred at (950, 694): the
// top at 720 + 48 = 768 needs 74 above the centre, and the right side at 971 + 53 = 1024 needs 74
// to its right, so the picture must be at least 148 x 148.
const Holds kHolds[] = {
    {"low level button", {"select0001.png", {950, 694}}, {883, 720, 45, 48}},
    {"low level button, top", {"select0001.png", {950, 694}}, {928, 739, 42, 29}},
    {"middle level button", {"select0001.png", {950, 694}}, {905, 667, 59, 47}},
    {"middle level button, top", {"select0001.png", {950, 694}}, {949, 702, 33, 25}},
    {"high level button", {"select0001.png", {950, 694}}, {971, 634, 53, 44}},
    {"high level button, top", {"select0001.png", {950, 694}}, {995, 682, 29, 39}},
    {"canvas tab handle (tab space)", {"bgTabBoard.png", {125, 212}}, {0, 165, 40, 110}},
    {"bee game: character in its frame",
     {"game3frame.png", {272, 10}, kBottom},
     {},
     {"g3word0001.png", {272, 10}, kBottom}},
    {"monster game: character on the board",
     {"game5_ziban.png", {220, 428}},
     {},
     {"game5_word_1.png", {210, 387}, kBottom}},
    {"monster game: candidate on its plate",
     {"game5_ziban.png", {297, 65.5f}, kBottom},
     {},
     {"game5_word_1.png", {294, 76}, kBottom}},
    {"card game: character on the turned card",
     {"game8fan.png", {158, 556}},
     {},
     {"game8word0001.png", {158, 556}, {0.5f, 0.5f}, 0.8f}},
    {"card game: character on the word board",
     {"game8ziban.png", {176, 63}},
     {},
     {"game8word0001.png", {176, 63}, {0.5f, 0.5f}, 0.6f}},
    {"sea game: character on the word board",
     {"game7ziban.png", {176, 63}},
     {},
     {"game7_word001.png", {176, 63}}},
    {"cloud game: character in its ground frame",
     {"game4frame .png", {272, 10}, kBottom},
     {},
     {"game4word0001.png", {270, 84}}},
    {"cloud game: character on the cloud's board",
     {"game4word.png", {262, 481}},
     {},
     {"game4word0001.png", {262, 481}}},
    {"ladybug hides its card",
     {"o0001.png", {161, 598}},
     {},
     {"hjhw0001.png", {161, 584}, {0.5f, 0.5f}, 0.8f}},
    {"big fish: board on the small fish",
     {"sfish0001.png", {271, 568}},
     {},
     {"word0001.png", {285, 564}}},
    {"pause dialog holds its two buttons",
     {"ny10001.png", {512, 487}},
     {},
     {"ny10002.png", {414, 389}}},
    {"pause dialog holds continue", {"ny10001.png", {512, 487}}, {}, {"ny10003.png", {606, 384}}},
    {"star board under the first star", {"board.png", {512, 724}}, {}, {"star.png", {271, 726}}},
    {"star board under the last star", {"board.png", {512, 724}}, {}, {"star.png", {752, 726}}},
    {"reward lights fill the light layer (layer space)",
     {"lightLine.png", {230, 238}},
     {},
     {"lightCircle.png", {230, 238}}},
};

// A failed row does not stop the loop, so one run reports all the rows that no longer fit after a
// picture changes size.
TEST(PackLayout, TouchAreasLieOnWhatIsSeen) {
    for (const Holds& h : kHolds) {
        SCOPED_TRACE(h.what);
        Rect outer = box(h.outer);
        // The name decides, not the rectangle: if a row had both, `rect` would be ignored.
        Rect inner = h.inner.name ? box(h.inner) : h.rect;
        EXPECT_TRUE(contains(outer, inner)) << show(outer) << " does not hold " << show(inner);
    }
}

// Neighbours of a slot table (the tightest pair of each) do not overlap.
struct Apart {
    const char* what;
    // The order of the two does not matter, since the overlap test is symmetric.
    Placed a, b;
};
// The distance between two placements limits the picture size. The stars stand 324 - 271 = 53
// apart on one line, so a star may be at most 53 wide. A diagonal pair has to clear on one axis
// only: the four word bubbles differ by 188 in x and 76 in y, so they pass if a bubble is no wider
// than 188 or no higher than 76. When slots move, a different pair may become the tightest and
// belong here.
const Apart kApart[] = {
    {"ladybugs, high level, side by side", {"o0001.png", {161, 598}}, {"o0001.png", {367, 598}}},
    {"ladybugs, high level, rows", {"o0001.png", {161, 598}}, {"o0001.png", {161, 354}}},
    {"ladybug shelf", {"hjhw0001.png", {176, 63}}, {"hjhw0001.png", {346, 63}}},
    {"cards, high level, side by side",
     {"game8zheng.png", {158, 556}},
     {"game8zheng.png", {345, 556}}},
    {"cards, high level, rows", {"game8zheng.png", {158, 556}}, {"game8zheng.png", {158, 264}}},
    {"card word boards", {"game8ziban.png", {176, 63}}, {"game8ziban.png", {346, 63}}},
    {"sea animals, high level, side by side",
     {"game7_bang1.png", {181, 560}},
     {"game7_bang1.png", {400, 560}}},
    {"sea animals, high level, rows",
     {"game7_bang1.png", {181, 560}},
     {"game7_bang1.png", {181, 370}}},
    {"word bubbles, four", {"game6_hong.png", {364, 519}}, {"game6_hong.png", {176, 595}}},
    {"word bubbles, three", {"game6_hong.png", {428, 606}}, {"game6_hong.png", {559, 402}}},
    {"monster plates, four",
     {"game5_ziban.png", {297, 65.5f}, kBottom},
     {"game5_ziban.png", {443, 65.5f}, kBottom}},
    {"bee frames, four",
     {"game3frame.png", {412, 10}, kBottom},
     {"game3frame.png", {556, 10}, kBottom}},
    {"cloud frames, four",
     {"game4frame .png", {272, 10}, kBottom},
     {"game4frame .png", {412, 10}, kBottom}},
    {"big-fish boards 1 and 4", {"word0001.png", {285, 564}}, {"word0001.png", {433, 439}}},
    {"big-fish boards 3 and 4", {"word0001.png", {414, 212}}, {"word0001.png", {433, 439}}},
    {"stars of the row", {"star.png", {271, 726}}, {"star.png", {324, 726}}},
    {"brush strip slots", {"brushS1.png", {83, 59}}, {"brushS1.png", {226, 59}}},
    {"canvas tab thumbnails", {"bg1s.png", {110, 153}}, {"bg2s.png", {110, 255}}},
    {"canvas camera and first thumbnail", {"camera.png", {110, 54}}, {"bg1s.png", {110, 153}}},
    {"second-menu entries", {"botton1.png", {176, 400}}, {"botton4.png", {527, 430}}},
    {"carousel neighbours", {"pic1.png", {512, 410}}, {"pic2.png", {874, 410}, {0.5f, 0.5f}, 0.6f}},
};

// Rectangles of whole pictures are compared, transparent margins included, so artwork with a wide
// empty border can fail although nothing visible touches.
TEST(PackLayout, SlotNeighboursDoNotOverlap) {
    for (const Apart& p : kApart) {
        SCOPED_TRACE(p.what);
        Rect a = box(p.a), b = box(p.b);
        EXPECT_FALSE(overlaps(a, b)) << show(a) << " overlaps " << show(b);
    }
}

// Pictures placed close to an edge of the 1024 x 768 canvas stay on it.
struct Inside {
    Placed picture;
    // The whole canvas unless a row names another area. The rows below all keep this default.
    Rect area{0, 0, 1024, 768};
};
// The distance to the nearest edge limits half the size. For stop.png at (33, 737) there are 33
// units to the left and 768 - 737 = 31 above, so it may be at most 66 x 62. The same picture may
// appear at several places, as jdzw_back.png does, because each place has its own nearest edge.
const Inside kInside[] = {
    {{"jdzw_back.png", {978, 37}}},
    {{"jdzw_back.png", {49, 37}}},
    {{"jdzw_home.png", {45, 723}}},
    {{"hjhw_select1.png", {978, 37}}},
    {{"zsms_select1.png", {45, 723}}},
    {{"ybxz_return.png", {45, 723}}},
    {{"stop.png", {33, 737}}},
    {{"vb.png", {958, 723}}},
    {{"home.png", {45, 723}}},
    {{"return.png", {45, 723}}},
    {{"zsms_p4_1.png", {858, 277}}},
    {{"zsms_p4_2.png", {863, 277}}},
    {{"jdzw_p1_1.png", {217, 144}}},
    {{"jdzw_p1_2.png", {760, 711}}},
    {{"jdzw_p4_2.png", {818, 213}}},
    {{"p4_2.png", {228, 72}}},
    {{"zsms_p6_1.png", {811, 136}}},
    {{"ybxz_p1_1.png", {428, 644}}},
    {{"jdzw_word0001.png", {398, 710}}},
    {{"jdzw_word0003.png", {84, 500}}},
    {{"nyybxz_word0001.png", {931, 704}}},
    {{"nyybxz_word0008.png", {99, 207}}},
    {{"nyhjhw_word0008.png", {936, 498}}},
    {{"jdzw_word0007.png", {939, 681}}},
    {{"select0001.png", {950, 694}}},
    {{"brushBoard.png", {512, 63}}},
    {{"G3lion0010.png", {910, 161}}},
    {{"d0001.png", {910, 161}}},
    {{"game2_waitlion1.png", {900, 92}, {0.5f, 0.5f}, 0.55f}},
    {{"game6_s65wait1.png", {873, 173}}},
    {{"s0001.png", {225, 196}}},
    {{"hjhw_end.png", {238, 585}}},
};

TEST(PackLayout, PicturesStayInsideTheirArea) {
    for (const Inside& i : kInside) {
        const Placed& p = i.picture;
        // Rows have no label of their own. The position is added to the name because one picture
        // can be listed more than once.
        SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(int(p.at.x)) + ", " +
                     std::to_string(int(p.at.y)));
        Rect b = box(p);
        EXPECT_TRUE(contains(i.area, b)) << show(b) << " leaves " << show(i.area);
    }
}

// Children are placed in their parent's own space (origin at its bottom-left):
// the parent's size decides where they land.
struct ChildAt {
    const char* what;
    Placed parent;
    // Measured from the parent's bottom-left corner, before the parent's scale. It may lie outside
    // the parent: y = -80 is below its bottom edge.
    Vec2 child;     // in the parent's space
    Vec2 expected;  // where the layout wants it on screen
};
const ChildAt kChildren[] = {
    // The book node is the shadow with anchor (0.5, 2.6): the cover lands on the node.
    {"home: cover on the book node",
     {"shadow.png", {512, 410}, {0.5f, 2.6f}},
     {164.5f, 192},
     {512, 410}},
    {"home: glitter at the entry's centre", {"botton1.png", {176, 400}}, {145, 145}, {176, 400}},
    {"bee 1's sign over the drop side", {"game3bee1.png", {371, 546}}, {81, -80}, {327, 333}},
    {"bee 2's sign over the drop side", {"game3bee01.png", {655, 546}}, {130, -80}, {699, 333}},
};

TEST(PackLayout, ChildrenLandWhereTheLayoutWantsThem) {
    for (const ChildAt& c : kChildren) {
        SCOPED_TRACE(c.what);
        Rect p = box(c.parent);
        // Parent space to screen: start at the parent's bottom-left, which already includes its
        // anchor and scale, then add the scaled offset.
        Vec2 at(p.origin.x + c.child.x * c.parent.scale, p.origin.y + c.child.y * c.parent.scale);
        // Three units of play on each axis. With a centred parent only half of a size change
        // reaches the child, so the width may be off by as much as 6 before this fails.
        EXPECT_NEAR(at.x, c.expected.x, 3.0);
        EXPECT_NEAR(at.y, c.expected.y, 3.0);
    }
}

// Two pages of the parents' guide meet: page 1 fills the content from 0 to its
// top at 1152, page 2 hangs from 2504 down to where page 1 ends.
TEST(PackLayout, ParentGuidePagesMeetWithoutAGap) {
    Size one, two;
    // Fatal checks, because the sums below mean nothing without both sizes.
    ASSERT_TRUE(packSize("parentread1.jpg", &one));
    ASSERT_TRUE(packSize("parentread2.jpg", &two));
    EXPECT_EQ(one.width, 1024);
    EXPECT_EQ(two.width, 1024);
    // This line and the next keep page 1's height within half a unit of 1152. A taller page would
    // run below 0, a shorter one would leave a strip empty at the bottom.
    EXPECT_GE(1152 - one.height, -0.5f);  // page 1 reaches the content's bottom
    EXPECT_LE(1152 - one.height, 0.5f);
    // Page 2 must be 2504 - 1152 = 1352 high, again within half a unit, or the pages would overlap
    // or show a gap.
    EXPECT_NEAR(2504 - two.height, 1152, 0.5);  // page 2's bottom meets page 1's top
}

}  // namespace
