/*
 * Lays a mesh of points over a node at start and draws the node through it until stopped. Each
 * update lets the subclass move the points, and each draw takes a picture of the node and maps it
 * onto them. Before start there are no points, so update does nothing.
 */
#include "engine/effects/GridAction.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Graphics.h"

namespace eng {

GridAction::GridAction(double duration, GridSize grid) : TimedAction(duration) {
    if (grid.columns < 1 || grid.rows < 1 || grid.columns > kMaxCells || grid.rows > kMaxCells) {
        log("grid: a %dx%d grid is out of 1..%d; clamped", grid.columns, grid.rows, kMaxCells);
        grid.columns = std::clamp(grid.columns, 1, kMaxCells);
        grid.rows = std::clamp(grid.rows, 1, kMaxCells);
    }
    grid_ = grid;
}

void GridAction::start(Node* target) {
    // A restart, perhaps on another node, must first let go of the node hooked before.
    detach();
    TimedAction::start(target);
    if (!target) return;
    size_ = target->contentSize();
    int cols = grid_.columns, rows = grid_.rows;
    rest_.clear();
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            rest_.push_back(
                {size_.width * float(c) / float(cols), size_.height * float(r) / float(rows)});
    points_ = rest_;
    uv_.clear();
    // v runs downward: on a node 200 high, y 0 gets v 1 and y 200 gets v 0.
    for (Vec2 p : rest_) uv_.push_back({p.x / size_.width, 1 - p.y / size_.height});
    if (size_.width <= 0 || size_.height <= 0) {
        log("grid: the node has no size to distort; it draws as it is");
        return;
    }
    target->setVisitHook(this);
    hooked_ = target;
}

void GridAction::detach() {
    // Another hook may have replaced this one since, and that one must stay.
    if (hooked_ && hooked_->visitHook() == this) hooked_->setVisitHook(nullptr);
    hooked_ = nullptr;
    snapshot_.clear();
}

void GridAction::stop() {
    detach();
    TimedAction::stop();
}

void GridAction::update(float t) {
    if (rest_.empty()) return;
    // Starting from the rest points keeps one update's shift from adding to the next.
    points_ = rest_;
    distort(std::clamp(t, 0.0f, 1.0f), size_, rest_, points_);
}

void GridAction::visitNode(Node& node, Drawer& drawer, const Affine& parentWorld,
                           uint8_t parentOpacity, Color3 parentColor) {
    auto plain = [&] { node.visit(drawer, parentWorld, parentOpacity, parentColor); };
    // The points were laid out for the size at start, so a node resized since draws plainly.
    if (Snapshot::busy() || !Graphics::current() || !(node.contentSize() == size_)) return plain();
    int w = std::clamp(int(std::ceil(size_.width)), 1, 4096);
    int h = std::clamp(int(std::ceil(size_.height)), 1, 4096);
    // Draw the node as if its content rectangle were the whole picture; its
    // own opacity and colour are in the picture already.
    Affine toPicture = Affine::scaling(float(w) / size_.width, float(h) / size_.height) *
                       node.toParentTransform().inverted();
    if (!snapshot_.take(w, h, {0, 0, 0, 0},
                        [&](Drawer& d) { node.visit(d, toPicture, 255, Color3::white()); }))
        return plain();
    // toPicture cancelled the node's own transform, so the corners get it here.
    Affine world = parentWorld * node.toParentTransform();
    vertices_.resize(points_.size());
    for (size_t i = 0; i < points_.size(); ++i)
        vertices_[i] = {world.apply(points_[i]), uv_[i], Color4{}};
    drawer.grid(snapshot_.texture().get(), vertices_.data(), grid_.columns, grid_.rows,
                BlendMode::premultiplied());
}

}  // namespace eng
