#pragma once
// The shape of a page being turned from its bottom-right corner. A fold line,
// slanted so the corner goes first, sweeps from the right edge to past the
// left one; the part of the page beyond it is lifted around a cylinder and
// comes back face down over the page. At 0 the page lies flat, at 1 it has
// left the page's rectangle entirely.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Drawer.h"

namespace eng {

class PageCurl {
  public:
    explicit PageCurl(Size page, int columns = 32, int rows = 24);

    // Shapes the page for progress t in 0..1.
    void bend(float t);

    // The grid's points in page space (0..width, 0..height), with the page's
    // texture coordinates and a grey shade for the light on the bent paper.
    const std::vector<Vertex>& vertices() const { return vertices_; }
    // Height of each point above the page (0 where it lies flat).
    const std::vector<float>& heights() const { return heights_; }
    // Triangles, the lower ones first, so drawing in order puts the lifted
    // paper on top.
    const std::vector<uint16_t>& indices() const { return indices_; }

    Size page() const { return page_; }
    float radius() const { return radius_; }
    // Unit normal of the fold line, pointing to the side that is lifted.
    Vec2 normal() const { return normal_; }
    // Where the fold line is at t: the points p with dot(p, normal) > offset(t) are lifted.
    float offset(float t) const;

  private:
    Size page_;
    int columns_, rows_;
    float radius_;
    Vec2 normal_;
    float start_, end_;  // fold offsets at t = 0 and t = 1
    std::vector<Vec2> rest_;
    std::vector<Vertex> vertices_;
    std::vector<float> heights_;
    std::vector<uint16_t> indices_;
    struct Triangle {
        uint16_t a, b, c;
        float height;
    };
    std::vector<Triangle> triangles_;
};

}  // namespace eng
