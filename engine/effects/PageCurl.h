#pragma once
// The shape of a page being turned from its bottom-right corner. A fold line,
// slanted so the corner goes first, sweeps from the right edge to past the
// left one; the part of the page beyond it is lifted around a cylinder and
// comes back face down over the page. At 0 the page lies flat, at 1 it has
// left the page's rectangle entirely.
//
// Shaping is done every frame of a turn, so it is kept cheap: only the points
// on the cylinder need trigonometry (by angle addition from a sine and cosine
// per row and per column), and the triangles are ordered without a sort (see
// Order). A drawer that bends the grid itself (the GPU's) needs only the
// order, which needs only the points' heights; the points are bent on the CPU
// when a drawer asks for them.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/CurledPage.h"
#include "engine/scene/Drawer.h"

namespace eng {

class PageCurl final : public CurledPage {
  public:
    explicit PageCurl(Size page, int columns = 32, int rows = 24);
    PageCurl(const PageCurl&) = delete;
    PageCurl& operator=(const PageCurl&) = delete;

    // Shapes the page for progress t in 0..1: the fold, the heights and the
    // triangle order. The points follow when bentGrid asks for them.
    void shapeAt(float t);
    // Shapes the page and bends its points.
    void bend(float t);

    // CurledPage
    const CurlShape& curlShape() const override { return shape_; }
    std::span<const uint16_t> drawOrder() const override { return indices_; }
    std::span<const Vertex> bentGrid(const Affine& world) override;

    // The grid's points in page space (0..width, 0..height), with the page's
    // texture coordinates and a grey shade for the light on the bent paper, as
    // the last bend left them.
    const std::vector<Vertex>& vertices() const { return vertices_; }
    // Height of each point above the page (0 where it lies flat).
    const std::vector<float>& heights() const { return heights_; }
    // Triangles, the lower ones first, so drawing in order puts the lifted
    // paper on top.
    const std::vector<uint16_t>& indices() const { return indices_; }

    Size page() const { return shape_.page; }
    float radius() const { return shape_.radius; }
    // Unit normal of the fold line, pointing to the side that is lifted.
    Vec2 normal() const { return shape_.normal; }
    // Where the fold line is at t: the points p with dot(p, normal) > offset(t) are lifted.
    float offset(float t) const;

  private:
    // The triangles of one kind (each cell is split into a lower-left and an
    // upper-right one), in the order of their distance past the fold. Within
    // one kind a triangle's corners lie at the same offsets from each other,
    // and a point's height only grows with its distance, so this order is
    // their order by height at every fold: a turn only has to merge the two
    // kinds where the paper is curved. Flat triangles lead the order and
    // triangles turned all the way over end it, each run copied as it stands.
    struct Order {
        std::vector<uint16_t> corners;  // three a triangle, in order
        // Over the triangles up to k: the largest distance of a corner (flat
        // while it is not past the fold); from k on: the smallest.
        std::vector<float> leadMax, tailMin;
        size_t flat = 0, over = 0;  // this frame: triangles [0, flat) flat, [over, n) over
        size_t size() const { return leadMax.size(); }
        void build(std::vector<uint16_t> triangles, const std::vector<float>& distance);
        void split(float fold, float overAt);
    };
    struct Curved {
        float height;
        const uint16_t* corners;
    };
    // The points of this frame's shape, from the heights' pass.
    void placePoints();
    // Writes indices_ from the two orders split at this frame's fold.
    void order();
    // The curved triangles of both orders merged by height into out; false
    // where rounding left one order not quite sorted.
    template <class Height>
    bool mergeCurved(uint16_t*& out, Height height) const;

    CurlShape shape_;
    int columns_, rows_;
    float start_, end_;  // fold offsets at t = 0 and t = 1
    std::vector<Vec2> rest_;
    std::vector<float> distance_;               // dot(rest, normal), per point
    std::vector<float> columnSin_, columnCos_;  // of a column's share of the angle
    std::vector<float> rowDistance_;            // a row's share of the distance
    std::vector<float> rowBaseSin_, rowBaseCos_;  // of a row's share of the angle
    std::vector<float> rowSin_, rowCos_;          // the same less the fold's, this frame
    float overHeight_ = 0;                      // of paper turned all the way over
    uint8_t overShade_ = 255;
    std::vector<Vertex> vertices_;
    std::vector<float> heights_;
    // Per row: the leading points that lie flat in this shape, and those the
    // last placing of the points left flat.
    std::vector<size_t> restColumns_, placedRestColumns_;
    bool placed_ = false;  // vertices_ are this shape's
    std::vector<Vertex> world_;  // vertices_ taken through a drawer's world
    std::vector<uint16_t> indices_;
    Order lower_, upper_;
    std::vector<Curved> curved_;  // only where the merge found one order unsorted
};

}  // namespace eng
