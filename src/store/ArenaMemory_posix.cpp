/*
 * Gives the row arena private anonymous pages of its own, which the kernel extends or takes back.
 */
#include "store/ArenaMemory.h"

#include <sys/mman.h>
#include <new>

namespace ArenaMemory {

char *take(size_t bytes)
{
    void *mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char *>(mapped);
}

char *grow(char *block, size_t oldBytes, size_t newBytes)
{
    // The mapping may move, which leaves pointers into the old block stale; on failure it stays as
    // it was.
    void *grown = ::mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<char *>(grown);
}

void release(char *block, size_t bytes)
{
    ::munmap(block, bytes);
}

} // namespace ArenaMemory
