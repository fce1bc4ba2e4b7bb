#pragma once
// The data of a frame animation: frames shown one after another for a fixed
// time each, a number of loops, and whether the sprite gets its own frame back
// at the end. It is only read while playing, so one animation may be played by
// many sprites at once (act::animate makes the action).
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/base/Object.h"

namespace eng {

class Animation : public Object {
  public:
    // Null frames are logged and left out; a time per frame or loop count that
    // is not positive is logged and replaced (0.1 s, 1 loop).
    Animation(std::vector<Ref<SpriteFrame>> frames, float secondsPerFrame, int loops = 1,
              bool restoreOriginalFrame = false);

    // Frames by name from the SpriteFrameCache; missing ones are logged and left out.
    static Ref<Animation> fromNames(const std::vector<std::string>& names, float secondsPerFrame,
                                    int loops = 1, bool restoreOriginalFrame = false);
    // Frames named by a printf pattern with one integer ("s%04d.png") for the
    // numbers first..last (counting down when first > last).
    static Ref<Animation> fromPattern(const std::string& pattern, int first, int last,
                                      float secondsPerFrame, int loops = 1,
                                      bool restoreOriginalFrame = false);
    // The same for a list of numbers ("colour frames 1, 2, 1").
    static Ref<Animation> fromPattern(const std::string& pattern,
                                      std::initializer_list<int> numbers, float secondsPerFrame,
                                      int loops = 1, bool restoreOriginalFrame = false);

    const std::vector<Ref<SpriteFrame>>& frames() const { return frames_; }
    float secondsPerFrame() const { return secondsPerFrame_; }
    int loops() const { return loops_; }
    bool restoresOriginalFrame() const { return restore_; }
    // frames × seconds per frame × loops
    double duration() const;

  private:
    std::vector<Ref<SpriteFrame>> frames_;
    float secondsPerFrame_;
    int loops_;
    bool restore_;
};

// The names a pattern gives for first..last (either direction). Empty, and
// logged, when the pattern does not hold exactly one integer conversion
// (%d or %i with optional flags and width; "%%" is a plain percent sign).
std::vector<std::string> frameNames(const std::string& pattern, int first, int last);
std::vector<std::string> frameNames(const std::string& pattern, const std::vector<int>& numbers);

}  // namespace eng
