#pragma once
// What the pages of one story share: the story's atlas, its three buttons,
// their z-order, the usual page-turn times, the music and how far the hint
// lights swell.
#include "engine/base/Geometry.h"

enum class Book { Jdzw, Hjhw, Zsms, Ybxz };

struct StoryBook {
    const char* key;    // "hjhw", ...
    const char* atlas;  // loaded by every page of the story
    const char* next;   // button pictures (atlas frames)
    bool nextFlipped;
    const char* back;
    const char* home;
    int buttonZ;
    int nextTag, backTag, homeTag;  // eng::Node::kNoTag where the story finds them otherwise
    float forward, backward;        // page-turn seconds, unless a page says otherwise
    const char* music;              // loops across the story's pages
    float lightScale;               // a hint light swells to this and back

    static const StoryBook& of(Book book);

    static constexpr eng::Vec2 kNextAt{978, 37};
    static constexpr eng::Vec2 kBackAt{49, 37};
    static constexpr eng::Vec2 kHomeAt{45, 723};
};
