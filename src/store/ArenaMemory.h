#pragma once

#include <cstddef>

// Memory for the row arena, one file per system: on Linux a mapping of its own that grows by remapping its
// pages instead of copying them; elsewhere the C heap. Each throws std::bad_alloc when no memory is left.
namespace ArenaMemory {

char *take(size_t bytes);
// The block grown to the new size, its bytes kept (it may move).
char *grow(char *block, size_t oldBytes, size_t newBytes);
void release(char *block, size_t bytes);

} // namespace ArenaMemory
