/*
 * Rolls a page, held as a grid of points, around a cylinder while a slanted fold line sweeps
 * across it. The constructor works out what doesn't depend on the fold: distances, sines and two
 * sorted triangle lists. shapeAt() then finds the heights and the drawing order for a moment t,
 * and placePoints() the positions and shades; bend() does both. Triangles are listed from lowest
 * to highest, so the curled part covers what lies under it. Counts from the previous shape let
 * points that stay flat be skipped.
 */
#include "engine/effects/PageCurl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

namespace eng {

namespace {

constexpr float kSlant = 0.35f;  // radians the fold line leans from the vertical

// Adding 0.5 rounds to the nearest byte: a shade of 0.5 gives 127.5 + 0.5 = 128.
uint8_t shadeByte(float shade) {
    return uint8_t(std::clamp(shade, 0.0f, 1.0f) * 255 + 0.5f);
}

}  // namespace

// At most 200 cells a side means 201 x 201 = 40401 points, which still fit the 16-bit indices.
PageCurl::PageCurl(Size page, int columns, int rows)
    : columns_(std::clamp(columns, 1, 200)), rows_(std::clamp(rows, 1, 200)) {
    shape_.page = page;
    shape_.columns = columns_;
    shape_.rows = rows_;
    // Angles are distances divided by the radius, so it is kept at 1 or more. A 1024 x 768 page
    // gets 102.4.
    shape_.radius = std::max(1.0f, std::max(page.width, page.height) / 10);
    shape_.normal = {std::cos(kSlant), -std::sin(kSlant)};
    const Vec2 n = shape_.normal;
    const float R = shape_.radius;
    Vec2 corners[4] = {{0, 0}, {page.width, 0}, {0, page.height}, {page.width, page.height}};
    float lo = 1e30f, hi = -1e30f;
    for (Vec2 c : corners) {
        float d = c.x * n.x + c.y * n.y;
        lo = std::min(lo, d), hi = std::max(hi, d);
    }
    // The fold starts at the farthest corner, (width, 0), with no point past it. For a 1024 x 768
    // page it runs from about 961.9 down to -263.3 - 102.4 = -365.7.
    start_ = hi;
    // Far enough that even the nearest corner has gone over the cylinder's top.
    end_ = lo - R;
    // A point's angle is (x * n.x + y * n.y - fold) / R, a sum of a column part, a row part and a
    // fold part. With the sines and cosines of the first two stored, a new fold needs just one
    // more pair.
    for (int c = 0; c <= columns_; ++c) {
        float angle = shape_.rest(c, 0).x * n.x / R;
        columnSin_.push_back(std::sin(angle));
        columnCos_.push_back(std::cos(angle));
    }
    for (int r = 0; r <= rows_; ++r) {
        rowDistance_.push_back(shape_.rest(0, r).y * n.y);
        rowBaseSin_.push_back(std::sin(rowDistance_.back() / R));
        rowBaseCos_.push_back(std::cos(rowDistance_.back() / R));
        for (int c = 0; c <= columns_; ++c) {
            Vec2 p = shape_.rest(c, r);
            rest_.push_back(p);
            distance_.push_back(p.x * n.x + p.y * n.y);
            vertices_.push_back({p, shape_.uv(p), {255, 255, 255, 255}});
        }
    }
    heights_.assign(rest_.size(), 0);
    restColumns_.assign(size_t(rows_) + 1, 0);
    // Kept apart from restColumns_ because shapeAt() can run several times before the points are
    // placed again.
    placedRestColumns_.assign(size_t(rows_) + 1, 0);
    rowSin_.assign(size_t(rows_) + 1, 0);
    rowCos_.assign(size_t(rows_) + 1, 1);
    // Half a turn around the cylinder brings the sheet to 2 * R, and everything past that lies
    // flat at this height with one shade.
    overHeight_ = R * (1 - std::cos(kPi));
    overShade_ = shadeByte(shape_.shade.at(kPi, std::sin(kPi)));

    // The two triangles of a cell go into separate lists because each list then holds copies of
    // one shape, which build() relies on.
    std::vector<uint16_t> lower, upper;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            auto at = [this](int cc, int rr) { return uint16_t(rr * (columns_ + 1) + cc); };
            uint16_t bl = at(c, r), br = at(c + 1, r), tl = at(c, r + 1), tr = at(c + 1, r + 1);
            lower.insert(lower.end(), {bl, br, tl});
            upper.insert(upper.end(), {tl, br, tr});
        }
    lower_.build(std::move(lower), distance_);
    upper_.build(std::move(upper), distance_);
    indices_.resize(lower_.corners.size() + upper_.corners.size());
    curved_.reserve(lower_.size() + upper_.size());
    bend(0);
}

// Sorts triangles by the sum of their corners' distances. In a list of equal shapes the height
// never falls as the distance grows, so this one order also sorts them by height for any fold,
// apart from rounding.
void PageCurl::Order::build(std::vector<uint16_t> triangles, const std::vector<float>& distance) {
    size_t n = triangles.size() / 3;
    std::vector<double> key(n);
    for (size_t k = 0; k < n; ++k)
        for (int j = 0; j < 3; ++j) key[k] += double(distance[triangles[k * 3 + j]]);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key[a] < key[b]; });
    corners.resize(n * 3);
    leadMax.resize(n);
    tailMin.resize(n);
    for (size_t k = 0; k < n; ++k)
        for (int j = 0; j < 3; ++j) corners[k * 3 + j] = triangles[order[k] * 3 + j];
    auto distanceOf = [&](size_t k, int j) { return distance[corners[k * 3 + j]]; };
    // Running extremes never decrease along the list, so split() can use binary search. Triangle
    // maxima of 3, 5, 4 become 3, 5, 5.
    float most = -1e30f;
    for (size_t k = 0; k < n; ++k) {
        most = std::max({most, distanceOf(k, 0), distanceOf(k, 1), distanceOf(k, 2)});
        leadMax[k] = most;
    }
    float least = 1e30f;
    for (size_t k = n; k-- > 0;) {
        least = std::min({least, distanceOf(k, 0), distanceOf(k, 1), distanceOf(k, 2)});
        tailMin[k] = least;
    }
}

void PageCurl::Order::split(float fold, float overAt) {
    // The same tests as a point's in bend(): flat while distance - fold <= 0,
    // over once it is not below overAt.
    flat = size_t(std::upper_bound(leadMax.begin(), leadMax.end(), fold) - leadMax.begin());
    over = size_t(std::partition_point(tailMin.begin(), tailMin.end(),
                                       [&](float d) { return d - fold < overAt; }) -
                  tailMin.begin());
    // Keeps the flat, curved and turned-over runs from overlapping; order() needs that to write
    // each triangle exactly once.
    over = std::max(over, flat);
}

float PageCurl::offset(float t) const {
    float clamped = t > 0 ? std::min(t, 1.0f) : 0.0f;  // not a number: flat
    return start_ + (end_ - start_) * clamped;
}

void PageCurl::shapeAt(float t) {
    const float fold = offset(t), R = shape_.radius, overAt = kPi * R;
    shape_.fold = fold;
    // The vertices now lag behind the shape until placePoints() runs.
    placed_ = false;
    const size_t stride = size_t(columns_) + 1;
    // A row's angle is its share less the fold's, by angle addition.
    const float foldSin = std::sin(fold / R), foldCos = std::cos(fold / R);
    for (size_t r = 0; r <= size_t(rows_); ++r) {
        const size_t row = r * stride;
        // Along a row the distance only grows, so the flat points lead it;
        // those already lying flat in the last shape are left as they are.
        size_t wasFlat = restColumns_[r], flat = wasFlat;
        while (flat > 0 && distance_[row + flat - 1] - fold > 0) --flat;
        while (flat < stride && distance_[row + flat] - fold <= 0) ++flat;
        // Clears the heights of points that have just become flat: going from 3 flat columns to 5
        // zeroes columns 3 and 4, while going from 5 to 3 gives an empty range.
        std::fill(heights_.begin() + std::ptrdiff_t(row + wasFlat),
                  heights_.begin() + std::ptrdiff_t(row + std::max(flat, wasFlat)), 0.0f);
        restColumns_[r] = flat;
        // A fully flat row keeps outdated values in rowSin_ and rowCos_; placePoints() skips the
        // row by the same test and doesn't read them.
        if (flat == stride) continue;
        // The angle around the cylinder is a column's share plus this row's.
        const float rowSin = rowSin_[r] = rowBaseSin_[r] * foldCos - rowBaseCos_[r] * foldSin;
        const float rowCos = rowCos_[r] = rowBaseCos_[r] * foldCos + rowBaseSin_[r] * foldSin;
        float* height = heights_.data() + row;
        const float* distance = distance_.data() + row;
        for (size_t c = flat; c < stride; ++c) {
            // The clamp stops rounding from pushing a height below 0 or above 2 * R. mergeCurved()
            // counts on no height being negative.
            float cs = std::clamp(columnCos_[c] * rowCos - columnSin_[c] * rowSin, -1.0f, 1.0f);
            height[c] = distance[c] - fold < overAt ? R * (1 - cs) : overHeight_;
        }
    }
    lower_.split(fold, overAt);
    upper_.split(fold, overAt);
    // Comes last because it reads the new heights and both splits.
    order();
}

void PageCurl::bend(float t) {
    shapeAt(t);
    placePoints();
}

void PageCurl::placePoints() {
    if (placed_) return;
    placed_ = true;
    const float fold = shape_.fold, R = shape_.radius, overAt = kPi * R;
    const Vec2 n = shape_.normal;
    const Color4 white{255, 255, 255, 255};
    const size_t stride = size_t(columns_) + 1;
    for (size_t r = 0; r <= size_t(rows_); ++r) {
        const size_t row = r * stride;
        size_t wasFlat = placedRestColumns_[r], flat = restColumns_[r];
        // Points that were bent at the last placement and are flat now go back to their resting
        // place and to white.
        for (size_t i = row + wasFlat; i < row + flat; ++i)
            vertices_[i].pos = rest_[i], vertices_[i].color = white;
        placedRestColumns_[r] = flat;
        if (flat == stride) continue;
        const float rowSin = rowSin_[r], rowCos = rowCos_[r];
        for (size_t c = flat; c < stride; ++c) {
            size_t i = row + c;
            float s = distance_[i] - fold;  // distance past the fold, > 0 here
            float along;
            uint8_t g;
            // `along` is where the point lands, measured from the fold. With R = 102.4, a quarter
            // turn (s = 160.8) lands at 102.4 and a half turn (s = 321.7) is back at 0. Beyond
            // that the sheet runs straight back over the page: s = 400 gives about -78.3.
            if (s < overAt) {
                float sn = std::clamp(columnSin_[c] * rowCos + columnCos_[c] * rowSin, -1.0f, 1.0f);
                along = R * sn;
                g = shadeByte(shape_.shade.at(s / R, sn));
            } else {
                along = overAt - s;
                g = overShade_;
            }
            Vertex& v = vertices_[i];
            // Slides the point along the fold's normal from s to `along`; a quarter turn moves it
            // back by 160.8 - 102.4 = 58.4.
            v.pos = rest_[i] - n * (s - along);
            v.color = {g, g, g, 255};
        }
    }
}

std::span<const Vertex> PageCurl::bentGrid(const Affine& world) {
    placePoints();
    // An identity transform needs no copy. Either way the span views this object's own buffers, so
    // a later bend or call can change what it shows.
    if (world.a == 1 && world.b == 0 && world.c == 0 && world.d == 1 && world.tx == 0 &&
        world.ty == 0)
        return vertices_;
    world_.resize(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i)
        world_[i] = {world.apply(vertices_[i].pos), vertices_[i].uv, vertices_[i].color};
    return world_;
}

// Flat triangles have height 0 and turned-over ones 2 * R, so the two flat runs go first and the
// two turned-over runs last, as plain copies. Only the curved runs between them have to be
// interleaved by height. The runs together cover every triangle once, which is exactly the size
// indices_ got in the constructor.
void PageCurl::order() {
    auto height = [this](const uint16_t* t) {
        return heights_[t[0]] + heights_[t[1]] + heights_[t[2]];
    };
    uint16_t* out = indices_.data();
    auto copy = [&out](const Order& o, size_t from, size_t to) {
        std::memcpy(out, o.corners.data() + from * 3, (to - from) * 3 * sizeof(uint16_t));
        out += (to - from) * 3;
    };
    copy(lower_, 0, lower_.flat);
    copy(upper_, 0, upper_.flat);
    uint16_t* curvedStart = out;
    if (!mergeCurved(out, height)) {
        // Rounding left a neighbour or two out of order: sort the curved part.
        out = curvedStart;
        curved_.clear();
        for (const Order* o : {&lower_, &upper_})
            for (size_t k = o->flat; k < o->over; ++k)
                curved_.push_back({height(&o->corners[k * 3]), &o->corners[k * 3]});
        std::stable_sort(curved_.begin(), curved_.end(),
                         [](const Curved& a, const Curved& b) { return a.height < b.height; });
        for (const Curved& tri : curved_)
            *out++ = tri.corners[0], *out++ = tri.corners[1], *out++ = tri.corners[2];
    }
    copy(lower_, lower_.over, lower_.size());
    copy(upper_, upper_.over, upper_.size());
}

// Merges the two curved runs by height, taking from the lower list on a tie: heights 1, 4 and 2, 3
// come out as 1, 2, 3, 4. A finished run counts as infinitely high, so the other is used up.
// Returns false as soon as a height drops; `out` moves on success alone, so the caller can write
// over a partial result.
template <class Height>
bool PageCurl::mergeCurved(uint16_t*& out, Height height) const {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const uint16_t *a = &lower_.corners[lower_.flat * 3], *aEnd = &lower_.corners[lower_.over * 3];
    const uint16_t *b = &upper_.corners[upper_.flat * 3], *bEnd = &upper_.corners[upper_.over * 3];
    float ha = a < aEnd ? height(a) : kNone, hb = b < bEnd ? height(b) : kNone, last = 0;
    uint16_t* to = out;
    while (a < aEnd || b < bEnd) {
        const uint16_t* t;
        float h;
        if (ha <= hb) {
            t = a, h = ha, a += 3;
            ha = a < aEnd ? height(a) : kNone;
        } else {
            t = b, h = hb, b += 3;
            hb = b < bEnd ? height(b) : kNone;
        }
        if (h < last) return false;
        last = h;
        *to++ = t[0], *to++ = t[1], *to++ = t[2];
    }
    out = to;
    return true;
}

}  // namespace eng
