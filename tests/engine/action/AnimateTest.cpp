// Frame animations on sprites, and building them from frame names.
#include <gtest/gtest.h>

#include <climits>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/scene/Sprite.h"
#include "tests/engine/action/Drive.h"

using namespace eng;

namespace {

Ref<SpriteFrame> frameNamed(const std::string& name) {
    // 2 x 2 pixels of four bytes each make the 16 bytes.
    auto texture = Texture::fromPixels(2, 2, std::vector<uint8_t>(16, 255), name);
    return SpriteFrame::make(texture, {0, 0, 2, 2}, false, {}, {2, 2}, name);
}

class Animate : public ::testing::Test {
  protected:
    void SetUp() override {
        for (auto& n : frameNames("s%04d.png", 1, 6))
            SpriteFrameCache::shared().add(n, frameNamed(n));
    }
    void TearDown() override { SpriteFrameCache::shared().clear(); }

    std::vector<Ref<SpriteFrame>> abc{frameNamed("a"), frameNamed("b"), frameNamed("c")};
};

TEST_F(Animate, LoopsShowEachFrameForItsTimeAndEndOnTheLastOrTheOriginal) {
    struct Probe {
        int frame;
        const char* shown;
    };
    // Three frames of 0.1 s, two loops: frame k shows from k × 0.1 s on.
    const std::vector<Probe> probes = {{1, "a"},  {5, "a"},  {6, "b"}, {12, "c"},
                                       {18, "a"}, {24, "b"}, {35, "c"}};
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        auto sprite = Sprite::createWithFrame(frameNamed("own"));
        auto a = act::animate(make<Animation>(abc, 0.1f, 2, restore));
        a->start(sprite.get());
        size_t next = 0;
        // Two loops of three 0.1-s frames last 0.6 s, or 36 steps. The first 35 must leave the
        // action unfinished, and the step after the loop must finish it.
        for (int f = 1; f < 36; ++f) {
            a->step(drive::kFrame);
            ASSERT_FALSE(a->isDone()) << "frame " << f;
            // The probes must be sorted by frame: next moves on only at a match, so one out of
            // order would silently disable itself and those after it.
            if (next < probes.size() && probes[next].frame == f) {
                EXPECT_EQ(sprite->frameName(), probes[next++].shown) << "frame " << f;
            }
        }
        a->step(drive::kFrame);
        EXPECT_TRUE(a->isDone());
        EXPECT_EQ(sprite->frameName(), restore ? "own" : "c");
    }
}

// Past 2^31 frames shown (where long has 32 bits the count would wrap): two
// frames of 0.5 s looped two billion times are still counted exactly.
TEST_F(Animate, FramesAreCountedExactlyPastTwoToTheThirtyOne) {
    auto sprite = Sprite::createWithFrame(frameNamed("own"));
    std::vector<Ref<SpriteFrame>> ab{frameNamed("a"), frameNamed("b")};
    auto a = act::animate(make<Animation>(ab, 0.5f, 2000000000, false));
    a->start(sprite.get());
    const struct {
        float at;  // of the whole
        const char* shown;
    } probes[] = {{0.25f, "a"}, {0.75f, "a"}, {1.0f, "b"}};
    for (auto& p : probes) {
        a->update(p.at);  // frame 1e9, 3e9, the last (4e9 - 1)
        EXPECT_EQ(sprite->frameName(), p.shown) << p.at;
    }
}

TEST_F(Animate, StoppedMidwayTheSpriteKeepsTheFrameItShows) {
    auto sprite = Sprite::createWithFrame(frameNamed("own"));
    auto a = act::animate(make<Animation>(abc, 0.1f, 1, true));
    a->start(sprite.get());
    // Seven steps are 0.117 s, one step into "b". The animation is set to restore, yet stop()
    // leaves "b" showing: only running to the end brings "own" back.
    drive::frames(*a, 7);
    a->stop();
    EXPECT_EQ(sprite->frameName(), "b");
}

TEST_F(Animate, OneAnimationPlaysForeverOnManySprites) {
    // The glitter: "s%04d.png" 1 to 6, 0.2 s a frame, repeated forever.
    auto glitter = Animation::fromPattern("s%04d.png", 1, 6, 0.2f);
    ASSERT_EQ(glitter->frames().size(), 6u);
    auto one = Sprite::createWithFrame("s0001.png");
    auto two = Sprite::createWithFrame("s0001.png");
    auto a = act::forever(act::animate(glitter));
    auto b = act::forever(act::animate(glitter));
    a->start(one.get());
    b->start(two.get());
    drive::frames(*a, 600);
    // One step fewer: 599 is 8 rounds of 72 steps plus 23, and the third frame begins at 24. Both
    // actions share the animation but keep their own time.
    drive::frames(*b, 599);
    // 10 s is 8 rounds of 1.2 s and 0.4 s: the third frame begins exactly then.
    EXPECT_EQ(one->frameName(), "s0003.png");
    EXPECT_EQ(two->frameName(), "s0002.png");
    EXPECT_FALSE(a->isDone());
}

TEST_F(Animate, MissingFramesAreLoggedAndLeftOut) {
    drive::LogCapture log;
    auto anim = Animation::fromPattern("s%04d.png", {1, 7, 2}, 0.25f, 2);
    ASSERT_EQ(anim->frames().size(), 2u);
    EXPECT_EQ(anim->frames()[1]->name(), "s0002.png");
    // Number 7 is not in the cache and takes no time either: 2 frames x 0.25 s x 2 loops = 1 s.
    EXPECT_DOUBLE_EQ(anim->duration(), 1.0);
    EXPECT_FALSE(log.lines.empty());
}

TEST(FrameNames, PatternsFillInOneNumberAndRejectTheRest) {
    struct Case {
        const char* pattern;
        int first, last;
        std::vector<std::string> names;  // empty: rejected
    };
    const Case cases[] = {
        {"s%04d.png", 1, 3, {"s0001.png", "s0002.png", "s0003.png"}},
        {"jdzw_p1shou%d.png", 3, 1, {"jdzw_p1shou3.png", "jdzw_p1shou2.png", "jdzw_p1shou1.png"}},
        {"game3bee%02d.png", 9, 10, {"game3bee09.png", "game3bee10.png"}},
        {"%d%%", 5, 5, {"5%"}},
        {"%s.png", 1, 2, {}},
        {"%d_%d.png", 1, 2, {}},
        {"plain.png", 1, 2, {}},
        {"%ld.png", 1, 2, {}},
        {"s%d.png", 0, 20000, {}},  // far more frames than any animation
        {"s%d.png", INT_MIN, INT_MAX, {}},  // a span no 32-bit long holds
    };
    drive::LogCapture log;
    for (auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(frameNames(c.pattern, c.first, c.last), c.names);
    }
    EXPECT_TRUE(log.has("frame pattern \"%s.png\" needs exactly one %d"));
}

}  // namespace
