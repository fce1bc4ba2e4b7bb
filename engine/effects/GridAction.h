#pragma once
// An action that, while it runs, shows its node through a distorted grid: the
// node and its children are drawn offscreen into a picture (Snapshot), and the
// picture is drawn as a mesh of columns × rows cells whose corners the subclass
// moves. When the action ends or is stopped the node draws as before.
//
// The node gets two hidden helper children for the time being, drawn first and
// last: the first draws the mesh and then closes a clip around the node's own
// drawing, the last opens it again. Without a graphics device (behaviour tests)
// they draw nothing, so the node draws plainly and only the timing runs.
#include <vector>

#include "engine/action/Action.h"
#include "engine/effects/Snapshot.h"
#include "engine/scene/Node.h"

namespace eng {

struct GridSize {
    int columns = 1, rows = 1;
    constexpr bool operator==(const GridSize&) const = default;
};

class GridAction : public TimedAction {
  public:
    // Cells a grid may have along one side.
    static constexpr int kMaxCells = 128;

    GridSize grid() const { return grid_; }
    // The grid's points in the node's space, row by row from the bottom-left:
    // (columns + 1) × (rows + 1) of them, as last updated.
    const std::vector<Vec2>& points() const { return points_; }
    // True while the node draws through the grid (the helpers are attached).
    bool attached() const { return first_ != nullptr; }

    void start(Node* target) override;
    void stop() override;
    void update(float t) override;

    class Hook;  // the helper children

  protected:
    GridAction(double duration, GridSize grid);
    // Moves the points for progress t (0..1). `rest` are the undistorted points,
    // `size` the node's content size; `out` starts as a copy of `rest`.
    virtual void distort(float t, Size size, const std::vector<Vec2>& rest,
                         std::vector<Vec2>& out) = 0;

  private:
    friend class Hook;
    void detach();
    // From the first helper: the mesh, then the clip that hides the plain drawing.
    void drawGrid(Drawer& drawer, const Affine& world);
    void closeClip(Drawer& drawer);

    GridSize grid_;
    Size size_;
    std::vector<Vec2> rest_, points_;
    std::vector<Vertex> vertices_;
    std::vector<uint16_t> indices_;
    Snapshot snapshot_;
    Ref<Node> first_, last_;
    bool clipped_ = false;
};

}  // namespace eng
