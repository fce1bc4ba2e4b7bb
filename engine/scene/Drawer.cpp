/*
 * Turns grids and curled pages into indexed triangles for mesh(), so a drawer without its own way
 * of bending or gridding still draws both.
 */
#include "engine/scene/Drawer.h"

#include "engine/scene/CurledPage.h"

namespace eng {

void Drawer::gridTriangles(int columns, int rows, std::vector<uint16_t>& out) {
    out.clear();
    // Indices are 16-bit, so a grid may have at most 65536 points. With 2 columns a row has 3
    // points, and cell (1, 0) gets bl 1, br 2, tl 4, tr 5.
    auto at = [columns](int c, int r) { return uint16_t(r * (columns + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            uint16_t bl = at(c, r), br = at(c + 1, r), tl = at(c, r + 1), tr = at(c + 1, r + 1);
            out.insert(out.end(), {bl, br, tl, tl, br, tr});
        }
}

void Drawer::grid(const Texture* texture, const Vertex* vertices, int columns, int rows,
                  BlendMode blend) {
    thread_local std::vector<uint16_t> triangles;
    gridTriangles(columns, rows, triangles);
    mesh(texture, vertices, (columns + 1) * (rows + 1), triangles.data(), int(triangles.size()),
         blend);
}

void Drawer::curledPage(const Texture* texture, CurledPage& page, const Affine& world,
                        BlendMode blend) {
    std::span<const Vertex> grid = page.bentGrid(world);
    std::span<const uint16_t> order = page.drawOrder();
    mesh(texture, grid.data(), int(grid.size()), order.data(), int(order.size()), blend);
}

}  // namespace eng
