#pragma once
// A page bent around a cylinder, as a page turn shows it, described by the few
// numbers that bend it. The page is a grid of (columns + 1) × (rows + 1) points
// over its rectangle (0..width, 0..height), row by row from the bottom; a point
// p is lifted when s = dot(p, normal) - fold > 0. Lifted by s it has gone the
// angle a = s / radius around the cylinder: it moves back along the normal to
// radius · sin a past the fold line, and once a reaches pi it lies face down,
// s - pi · radius back from there. The light is a grey for each point (see
// CurlShade).
//
// Drawers that can bend the grid themselves (the GPU's renderer) take these
// numbers and the triangle order; the others ask for the grid bent on the CPU.
#include <cstdint>
#include <span>

#include "engine/base/Geometry.h"
#include "engine/scene/Drawer.h"

namespace eng {

// The grey of a point at angle a around the cylinder: its front darkens as it
// turns from the light; past the top (a >= pi / 2) the back of the paper
// shows, a little greyer. Flat paper is `front`.
struct CurlShade {
    float front = 1, frontFall = 0.35f;
    float back = 0.85f, backFall = 0.25f;
    float at(float angle, float sine) const {
        return angle < kPi / 2 ? front - frontFall * sine : back - backFall * sine;
    }
};

struct CurlShape {
    Size page;
    int columns = 1, rows = 1;
    Vec2 normal{1, 0};  // unit, pointing to the side that is lifted
    float fold = 0;
    float radius = 1;
    CurlShade shade;

    int points() const { return (columns + 1) * (rows + 1); }
    // Point (c, r) lying flat, and the page's texture coordinates there.
    Vec2 rest(int c, int r) const {
        return {page.width * float(c) / float(columns), page.height * float(r) / float(rows)};
    }
    Vec2 uv(Vec2 rest) const { return {rest.x / page.width, 1 - rest.y / page.height}; }
};

class CurledPage {
  public:
    // The shape of this frame.
    virtual const CurlShape& curlShape() const = 0;
    // Its triangles (three indices into the points a triangle), the lower ones
    // first, so drawing in order puts the lifted paper on top.
    virtual std::span<const uint16_t> drawOrder() const = 0;
    // The points bent on the CPU and taken through `world`, with their
    // texture coordinates and their grey.
    virtual std::span<const Vertex> bentGrid(const Affine& world) = 0;

  protected:
    ~CurledPage() = default;
};

}  // namespace eng
