/*
 * Bends the page on the CPU, already in world coordinates, and hands the points and their triangle
 * order to mesh().
 */
#include "engine/scene/Drawer.h"

#include "engine/scene/CurledPage.h"

namespace eng {

void Drawer::curledPage(const Texture* texture, CurledPage& page, const Affine& world,
                        BlendMode blend) {
    std::span<const Vertex> grid = page.bentGrid(world);
    std::span<const uint16_t> order = page.drawOrder();
    mesh(texture, grid.data(), int(grid.size()), order.data(), int(order.size()), blend);
}

}  // namespace eng
