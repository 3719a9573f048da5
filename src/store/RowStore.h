#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <string_view>
#include <vector>

// Every cell of every row read or posted, as UTF-8 bytes in one arena. Cell ends are 32-bit offsets
// (with the top bit for NULL), which keeps a million rows small; the arena therefore holds at most
// 2 GiB, and a row that would pass the limit is refused before anything of it is kept.
class RowStore
{
public:
    static constexpr quint64 largestArena = 0x7FFFFFFFu;

    explicit RowStore(quint64 arenaLimit = largestArena) : m_arenaLimit(qMin(arenaLimit, largestArena)) {}
    ~RowStore();
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    void reset(int columnCount);
    int columnCount() const { return m_columnCount; }
    quint32 rowCount() const { return m_rows; }

    // Throws AppError unless a row of these cells fits.
    void ensureRoomFor(const std::vector<std::optional<QByteArray>> &cells) const;
    // Appends one row of columnCount() cells (nullopt for NULL). Throws AppError when it does not fit.
    void appendRow(const std::vector<std::optional<QByteArray>> &cells);
    // Appends cells one at a time; endRow() closes the row. Used while reading, without a copy per cell.
    void appendCell(const char *bytes, size_t size);
    void appendNull();
    void endRow() { ++m_rows; }
    // Drops the cells of a row that was begun but not ended.
    void dropOpenRow();

    std::optional<std::string_view> cell(quint32 row, int column) const;

    // Bytes of memory the store has taken for cells and their ends.
    size_t reservedBytes() const { return m_arenaCapacity + m_cellEnd.capacity() * sizeof(quint32); }

private:
    void checkRoom(size_t bytes) const;
    void growArena(size_t needed);

    quint64 m_arenaLimit;
    int m_columnCount = 0;
    quint32 m_rows = 0;
    // The cells' bytes, grown by doubling (see mapArena).
    char *m_arena = nullptr;
    size_t m_arenaSize = 0;
    size_t m_arenaCapacity = 0;
    std::vector<quint32> m_cellEnd;
};
