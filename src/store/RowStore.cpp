#include "store/RowStore.h"

#include "common/AppError.h"

namespace {
constexpr quint32 nullBit = 0x80000000u;
constexpr quint32 offsetMask = 0x7FFFFFFFu;
}

void RowStore::reset(int columnCount)
{
    m_columnCount = columnCount;
    m_rows = 0;
    std::string().swap(m_arena);
    std::vector<quint32>().swap(m_cellEnd);
}

void RowStore::checkRoom(size_t bytes) const
{
    if (quint64(m_arena.size()) + bytes > m_arenaLimit)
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
    m_arena.append(bytes, size);
    m_cellEnd.push_back(quint32(m_arena.size()));
}

void RowStore::appendNull()
{
    m_cellEnd.push_back(quint32(m_arena.size()) | nullBit);
}

void RowStore::dropOpenRow()
{
    const size_t complete = size_t(m_rows) * size_t(m_columnCount);
    if (m_cellEnd.size() <= complete)
        return;
    m_cellEnd.resize(complete);
    m_arena.resize(complete == 0 ? 0 : (m_cellEnd.back() & offsetMask));
}

std::optional<std::string_view> RowStore::cell(quint32 row, int column) const
{
    const size_t index = size_t(row) * size_t(m_columnCount) + size_t(column);
    const quint32 end = m_cellEnd[index];
    if (end & nullBit)
        return std::nullopt;
    const quint32 begin = index == 0 ? 0 : (m_cellEnd[index - 1] & offsetMask);
    return std::string_view(m_arena.data() + begin, end - begin);
}
