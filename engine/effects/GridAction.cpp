#include "engine/effects/GridAction.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/scene/Graphics.h"

namespace eng {

// A child of the distorted node that calls back into its action when visited.
class GridAction::Hook : public Node {
  public:
    bool init(GridAction* owner, bool first) {
        owner_ = owner;
        first_ = first;
        return true;
    }
    void forget() { owner_ = nullptr; }
    std::string typeName() const override { return "GridHook"; }
    void draw(Drawer& drawer, const Affine& world, uint8_t, Color3) override {
        if (!owner_) return;
        if (first_)
            owner_->drawGrid(drawer, world);
        else
            owner_->closeClip(drawer);
    }

  private:
    GridAction* owner_ = nullptr;  // cleared by the action before it lets go of us
    bool first_ = true;
};

GridAction::GridAction(double duration, GridSize grid) : TimedAction(duration) {
    if (grid.columns < 1 || grid.rows < 1 || grid.columns > kMaxCells || grid.rows > kMaxCells) {
        log("grid: a %dx%d grid is out of 1..%d; clamped", grid.columns, grid.rows, kMaxCells);
        grid.columns = std::clamp(grid.columns, 1, kMaxCells);
        grid.rows = std::clamp(grid.rows, 1, kMaxCells);
    }
    grid_ = grid;
}

void GridAction::start(Node* target) {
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
    indices_.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            auto at = [cols](int cc, int rr) { return uint16_t(rr * (cols + 1) + cc); };
            uint16_t bl = at(c, r), br = at(c + 1, r), tl = at(c, r + 1), tr = at(c + 1, r + 1);
            indices_.insert(indices_.end(), {bl, br, tl, tl, br, tr});
        }
    if (size_.width <= 0 || size_.height <= 0) {
        log("grid: the node has no size to distort; it draws as it is");
        return;
    }
    first_ = eng::create<Hook>(this, true);
    last_ = eng::create<Hook>(this, false);
    target->add(first_, INT_MIN);
    target->add(last_, INT_MAX);
}

void GridAction::detach() {
    for (Ref<Node>* hook : {&first_, &last_}) {
        if (!*hook) continue;
        static_cast<Hook*>(hook->get())->forget();
        (*hook)->removeFromParent();
        hook->reset();
    }
    snapshot_.clear();
    clipped_ = false;
}

void GridAction::stop() {
    detach();
    TimedAction::stop();
}

void GridAction::update(float t) {
    if (rest_.empty()) return;
    points_ = rest_;
    distort(std::clamp(t, 0.0f, 1.0f), size_, rest_, points_);
}

void GridAction::drawGrid(Drawer& drawer, const Affine& world) {
    clipped_ = false;
    Node* node = target_;
    if (!node || Snapshot::busy() || !Graphics::current()) return;  // plain drawing
    if (!(node->contentSize() == size_)) return;
    int w = std::clamp(int(std::ceil(size_.width)), 1, 4096);
    int h = std::clamp(int(std::ceil(size_.height)), 1, 4096);
    // Draw the node as if its content rectangle were the whole picture; its
    // own opacity and colour are in the picture already.
    Affine toPicture = Affine::scaling(float(w) / size_.width, float(h) / size_.height) *
                       node->toParentTransform().inverted();
    if (!snapshot_.take(w, h, {0, 0, 0, 0},
                        [&](Drawer& d) { node->visit(d, toPicture, 255, Color3::white()); }))
        return;
    vertices_.resize(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) {
        Vec2 uv{rest_[i].x / size_.width, 1 - rest_[i].y / size_.height};
        vertices_[i] = {world.apply(points_[i]), uv, Color4{}};
    }
    drawer.mesh(snapshot_.texture().get(), vertices_.data(), int(vertices_.size()), indices_.data(),
                int(indices_.size()), BlendMode::premultiplied());
    // Everything the node draws after this point is already in the mesh.
    drawer.pushClip({0, 0, 0, 0});
    clipped_ = true;
}

void GridAction::closeClip(Drawer& drawer) {
    if (!clipped_) return;
    clipped_ = false;
    drawer.popClip();
}

}  // namespace eng
