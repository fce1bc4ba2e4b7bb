#pragma once
// Where actions are made. A node's actions are made one right after another
// (the parts, then what holds them), and each frame steps all of them: taken
// from one shared stretch of memory instead of the general heap, they end up
// side by side, so a frame reads a few neighbouring cache lines per node. Freed
// blocks are reused last-freed first, so a tree made after one was freed lands
// where that one lay. The memory stays with the program for later actions.
#include <cstddef>

namespace eng::actionMemory {

void* take(size_t bytes);
void give(void* block, size_t bytes);

}  // namespace eng::actionMemory
