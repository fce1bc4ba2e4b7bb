/*
 * Turns frame names, or a number pattern and a range, into the list of frames an animation plays.
 * The pattern is checked once, expanded into names, and each name is looked up in the shared frame
 * cache; the constructor then makes the result playable. Bad input is logged and narrowed down
 * instead of failing: a refused pattern or range yields no names, and so an Animation with no
 * frames and a duration of 0, not a null Ref.
 */
#include "engine/action/Animation.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/base/Format.h"
#include "engine/base/Log.h"

namespace eng {

namespace {

// A pattern goes to the printf-style format(), so it must hold exactly one int
// conversion and nothing that would read another argument.
bool validPattern(const std::string& p) {
    int conversions = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '%') continue;
        // "%%" uses up both characters here. A lone "%" at the very end leaves i at p.size(),
        // which the check before the count refuses.
        if (++i < p.size() && p[i] == '%') continue;
        while (i < p.size() && p[i] != '\0' && std::strchr("-+ #0", p[i])) ++i;
        while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
        if (i < p.size() && p[i] == '.') {
            ++i;
            while (i < p.size() && std::isdigit(static_cast<unsigned char>(p[i]))) ++i;
        }
        // Refuses "%s", which would read the int as a pointer, and "%*d", whose star would read a
        // second argument. "s%04d.png" gets here with 0 taken as a flag, 4 as the width, and d
        // left.
        if (i >= p.size() || (p[i] != 'd' && p[i] != 'i')) return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

Animation::Animation(std::vector<Ref<SpriteFrame>> frames, float secondsPerFrame, int loops,
                     bool restoreOriginalFrame)
    : secondsPerFrame_(secondsPerFrame), loops_(loops), restore_(restoreOriginalFrame) {
    frames_.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i])
            frames_.push_back(std::move(frames[i]));
        else
            log("animation: frame %zu is missing; left out", i);
    }
    if (frames_.empty()) log("animation: no frames; it shows nothing");
    // Written as a negated test so that NaN, which fails every comparison, is replaced too.
    if (!(secondsPerFrame > 0)) {
        log("animation: %g s per frame is not positive; using 0.1 s", secondsPerFrame);
        secondsPerFrame_ = 0.1f;
    }
    if (loops < 1) {
        log("animation: %d loops; playing once", loops);
        loops_ = 1;
    }
}

double Animation::duration() const {
    // The product is formed in doubles, so frames × loops cannot overflow an int: 12 frames at 0.5
    // s for 2 loops give 12 s.
    return double(frames_.size()) * double(secondsPerFrame_) * loops_;
}

Ref<Animation> Animation::fromNames(const std::vector<std::string>& names, float secondsPerFrame,
                                    int loops, bool restoreOriginalFrame) {
    std::vector<Ref<SpriteFrame>> frames;
    frames.reserve(names.size());
    auto& cache = SpriteFrameCache::shared();
    for (auto& name : names) {
        // The cache logs the miss itself; keep the list short of the hole.
        if (Ref<SpriteFrame> f = cache.frame(name)) frames.push_back(std::move(f));
    }
    return make<Animation>(std::move(frames), secondsPerFrame, loops, restoreOriginalFrame);
}

Ref<Animation> Animation::fromPattern(const std::string& pattern, int first, int last,
                                      float secondsPerFrame, int loops, bool restoreOriginalFrame) {
    return fromNames(frameNames(pattern, first, last), secondsPerFrame, loops,
                     restoreOriginalFrame);
}

Ref<Animation> Animation::fromPattern(const std::string& pattern,
                                      std::initializer_list<int> numbers, float secondsPerFrame,
                                      int loops, bool restoreOriginalFrame) {
    return fromNames(frameNames(pattern, std::vector<int>(numbers)), secondsPerFrame, loops,
                     restoreOriginalFrame);
}

std::vector<std::string> frameNames(const std::string& pattern, const std::vector<int>& numbers) {
    if (!validPattern(pattern)) {
        log("animation: frame pattern \"%s\" needs exactly one %%d", pattern.c_str());
        return {};
    }
    std::vector<std::string> names;
    names.reserve(numbers.size());
    for (int n : numbers) names.push_back(eng::format(pattern.c_str(), n));
    return names;
}

std::vector<std::string> frameNames(const std::string& pattern, int first, int last) {
    // No animation has anywhere near this many frames; a range this long is a slip.
    // In 64 bits: INT_MAX - INT_MIN overflows a 32-bit long.
    constexpr int64_t kMaxFrames = 10000;
    const int64_t span = int64_t(last) - int64_t(first);
    // A span of 9999 still passes and gives 10000 names; 10000 is refused in either direction.
    if (span >= kMaxFrames || span <= -kMaxFrames) {
        log("animation: frame range %d..%d is too long", first, last);
        return {};
    }
    std::vector<int> numbers;
    int stepBy = first <= last ? 1 : -1;
    // The test sits after the push, so last is included and first == last gives one name. 3..1
    // gives 3, 2, 1.
    for (int64_t n = first;; n += stepBy) {
        numbers.push_back(int(n));
        if (n == last) break;
    }
    return frameNames(pattern, numbers);
}

}  // namespace eng
