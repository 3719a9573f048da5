/*
 * Packs the bytes of all cells into one arena, with an end offset per cell in row order. A cell
 * begins where the one before it ends, so cells must be added in column order. Growing or
 * resetting the arena may move or free it, so views from cell() must not be kept across either.
 */
#include "store/RowStore.h"

#include "common/AppError.h"
#include "store/ArenaMemory.h"

#include <cstring>
#include <new>

namespace {
// The top bit of an end offset marks NULL, which leaves 31 bits for the offset; the arena limit
// must stay within them.
constexpr quint32 nullBit = 0x80000000u;
constexpr quint32 offsetMask = 0x7FFFFFFFu;
}

RowStore::~RowStore()
{
    if (m_arena)
        ArenaMemory::release(m_arena, m_arenaCapacity);
}

void RowStore::reset(int columnCount)
{
    m_columnCount = columnCount;
    m_rows = 0;
    if (m_arena)
        ArenaMemory::release(m_arena, m_arenaCapacity);
    m_arena = nullptr;
    m_arenaSize = 0;
    m_arenaCapacity = 0;
    std::vector<quint32>().swap(m_cellEnd);
}

void RowStore::growArena(size_t needed)
{
    // Doubles from 64 KiB: a need of 200,000 bytes gives 65,536, then 131,072, then 262,144.
    size_t capacity = qMax<size_t>(m_arenaCapacity, 64 * 1024);
    while (capacity < needed)
        capacity *= 2;
    // Growing as rows arrive costs about what reserving the final size up front would (see ArenaMemory).
    m_arena = m_arena ? ArenaMemory::grow(m_arena, m_arenaCapacity, capacity) : ArenaMemory::take(capacity);
    // Set only after growth succeeds, so a throw leaves the old block and its size matching.
    m_arenaCapacity = capacity;
}

void RowStore::checkRoom(size_t bytes) const
{
    if (quint64(m_arenaSize) + bytes > m_arenaLimit)
        throw AppError(QStringLiteral("The rows are too large to hold in memory (more than %1 bytes of text)")
                           .arg(m_arenaLimit));
}

void RowStore::ensureRoomFor(const std::vector<std::optional<QByteArray>> &cells) const
{
    size_t bytes = 0;
    for (const auto &value : cells)
        bytes += value ? size_t(value->size()) : 0;
    checkRoom(bytes);
}

void RowStore::appendRow(const std::vector<std::optional<QByteArray>> &cells)
{
    // Checking the row as a whole keeps the limit from stopping it halfway.
    ensureRoomFor(cells);
    for (const auto &value : cells) {
        if (value)
            appendCell(value->constData(), size_t(value->size()));
        else
            appendNull();
    }
    endRow();
}

void RowStore::appendCell(const char *bytes, size_t size)
{
    checkRoom(size);
    if (m_arenaSize + size > m_arenaCapacity)
        growArena(m_arenaSize + size);
    if (size > 0)
        std::memcpy(m_arena + m_arenaSize, bytes, size);
    m_arenaSize += size;
    m_cellEnd.push_back(quint32(m_arenaSize));
}

void RowStore::appendNull()
{
    // A NULL takes no bytes but still records an end, which the next cell needs as its beginning.
    m_cellEnd.push_back(quint32(m_arenaSize) | nullBit);
}

void RowStore::dropOpenRow()
{
    // With 4 columns, 2 complete rows and 10 ends, the last 2 ends go and the arena size returns
    // to the end of the eighth cell.
    const size_t complete = size_t(m_rows) * size_t(m_columnCount);
    if (m_cellEnd.size() <= complete)
        return;
    m_cellEnd.resize(complete);
    m_arenaSize = complete == 0 ? 0 : (m_cellEnd.back() & offsetMask);
}

std::optional<std::string_view> RowStore::cell(quint32 row, int column) const
{
    const size_t index = size_t(row) * size_t(m_columnCount) + size_t(column);
    const quint32 end = m_cellEnd[index];
    if (end & nullBit)
        return std::nullopt;
    // After "ab", NULL and "cde" the ends are 2, 2 with the NULL bit, and 5; masking gives the
    // third cell the start 2 and length 3. An empty string yields an empty view, distinct from
    // NULL.
    const quint32 begin = index == 0 ? 0 : (m_cellEnd[index - 1] & offsetMask);
    return std::string_view(m_arena + begin, end - begin);
}
