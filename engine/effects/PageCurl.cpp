#include "engine/effects/PageCurl.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
constexpr float kSlant = 0.35f;  // radians the fold line leans from the vertical
}

PageCurl::PageCurl(Size page, int columns, int rows)
    : page_(page),
      columns_(std::clamp(columns, 1, 200)),
      rows_(std::clamp(rows, 1, 200)),
      radius_(std::max(1.0f, std::max(page.width, page.height) / 10)),
      normal_{std::cos(kSlant), -std::sin(kSlant)} {
    Vec2 corners[4] = {{0, 0}, {page.width, 0}, {0, page.height}, {page.width, page.height}};
    float lo = 1e30f, hi = -1e30f;
    for (Vec2 c : corners) {
        float d = c.x * normal_.x + c.y * normal_.y;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    start_ = hi;
    // Far enough that even the nearest corner has gone over the cylinder's top.
    end_ = lo - radius_;
    for (int r = 0; r <= rows_; ++r)
        for (int c = 0; c <= columns_; ++c)
            rest_.push_back(
                {page.width * float(c) / float(columns_), page.height * float(r) / float(rows_)});
    vertices_.resize(rest_.size());
    heights_.assign(rest_.size(), 0);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            auto at = [this](int cc, int rr) { return uint16_t(rr * (columns_ + 1) + cc); };
            uint16_t bl = at(c, r), br = at(c + 1, r), tl = at(c, r + 1), tr = at(c + 1, r + 1);
            triangles_.push_back({bl, br, tl, 0});
            triangles_.push_back({tl, br, tr, 0});
        }
    bend(0);
}

float PageCurl::offset(float t) const {
    return start_ + (end_ - start_) * std::clamp(t, 0.0f, 1.0f);
}

void PageCurl::bend(float t) {
    float fold = offset(t), R = radius_;
    for (size_t i = 0; i < rest_.size(); ++i) {
        Vec2 p = rest_[i];
        float s = p.x * normal_.x + p.y * normal_.y - fold;  // distance past the fold
        float along = s, z = 0, shade = 1;
        uint8_t g = 255;  // flat: fully lit
        if (s > 0) {
            float theta = std::min(s / R, kPi);
            along = s < kPi * R ? R * std::sin(theta) : kPi * R - s;
            z = R * (1 - std::cos(theta));
            // The front darkens as it turns away from the light; past the top
            // the back of the paper shows, a little greyer.
            shade = theta < kPi / 2 ? 1 - 0.35f * std::sin(theta) : 0.85f - 0.25f * std::sin(theta);
            g = uint8_t(std::lround(std::clamp(shade, 0.0f, 1.0f) * 255));
        }
        Vec2 q = p - normal_ * (s - along);
        vertices_[i] = {q, {p.x / page_.width, 1 - p.y / page_.height}, {g, g, g, 255}};
        heights_[i] = z;
    }
    for (Triangle& tri : triangles_)
        tri.height = heights_[tri.a] + heights_[tri.b] + heights_[tri.c];
    // A stable sort by height. From one frame to the next the order barely
    // changes, so insertion into the order of the frame before is quick, and
    // it needs no memory of its own.
    for (size_t i = 1; i < triangles_.size(); ++i) {
        Triangle tri = triangles_[i];
        size_t j = i;
        for (; j > 0 && tri.height < triangles_[j - 1].height; --j) triangles_[j] = triangles_[j - 1];
        triangles_[j] = tri;
    }
    indices_.resize(triangles_.size() * 3);
    uint16_t* out = indices_.data();
    for (const Triangle& tri : triangles_) *out++ = tri.a, *out++ = tri.b, *out++ = tri.c;
}

}  // namespace eng
