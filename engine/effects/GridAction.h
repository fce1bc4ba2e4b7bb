#pragma once
// An action that, while it runs, shows its node through a distorted grid: the
// node and its children are drawn offscreen into a picture (Snapshot), and the
// picture is drawn as a mesh of columns × rows cells whose corners the subclass
// moves. When the action ends or is stopped the node draws as before.
//
// The action is the node's visit hook while it runs. Without a graphics device
// (behaviour tests) the node draws plainly and only the timing runs.
#include <vector>

#include "engine/action/Action.h"
#include "engine/effects/Snapshot.h"
#include "engine/scene/Node.h"

namespace eng {

struct GridSize {
    int columns = 1, rows = 1;
    constexpr bool operator==(const GridSize&) const = default;
};

class GridAction : public TimedAction, public VisitHook {
  public:
    // Cells a grid may have along one side.
    static constexpr int kMaxCells = 128;

    GridSize grid() const { return grid_; }
    // The grid's points in the node's space, row by row from the bottom-left:
    // (columns + 1) × (rows + 1) of them, as last updated.
    const std::vector<Vec2>& points() const { return points_; }
    // True while the node draws through the grid.
    bool attached() const { return hooked_ != nullptr; }

    void start(Node* target) override;
    void stop() override;
    void update(float t) override;
    void visitNode(Node& node, Drawer& drawer, const Affine& parentWorld, uint8_t parentOpacity,
                   Color3 parentColor) override;

  protected:
    GridAction(double duration, GridSize grid);
    // Moves the points for progress t (0..1). `rest` are the undistorted points,
    // `size` the node's content size; `out` starts as a copy of `rest`.
    virtual void distort(float t, Size size, const std::vector<Vec2>& rest,
                         std::vector<Vec2>& out) = 0;

  private:
    void detach();

    GridSize grid_;
    Size size_;
    std::vector<Vec2> rest_, points_, uv_;  // uv_: each point's place in the picture
    std::vector<Vertex> vertices_;
    Snapshot snapshot_;
    Node* hooked_ = nullptr;  // the node whose visit hook we are
};

}  // namespace eng
