/*
 * Keeps the row arena on the C heap, which tracks block sizes itself, so growing and releasing
 * ignore the old size.
 */
#include "store/ArenaMemory.h"

#include <cstdlib>
#include <new>

namespace ArenaMemory {

char *take(size_t bytes)
{
    void *block = std::malloc(bytes);
    if (!block)
        throw std::bad_alloc();
    return static_cast<char *>(block);
}

char *grow(char *block, size_t, size_t newBytes)
{
    // When realloc fails the old block is untouched and still belongs to the caller.
    void *grown = std::realloc(block, newBytes);
    if (!grown)
        throw std::bad_alloc();
    return static_cast<char *>(grown);
}

void release(char *block, size_t)
{
    std::free(block);
}

} // namespace ArenaMemory
