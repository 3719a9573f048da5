/*
 * Sorts row numbers in two stages: for each sort part it first builds arrays of ready keys from
 * the cells, then it compares the row numbers through those arrays alone. The store is only read;
 * the one thing changed is order.
 */
#include "store/SortKeys.h"

#include "common/DateTimeText.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>
#include <algorithm>

void sortRowOrder(const RowStore &rows, std::vector<quint32> &order, const std::vector<SortPart> &parts,
                  const std::vector<bool> &isDateColumn)
{
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    struct Keys
    {
        std::vector<char> empty;
        std::vector<std::optional<QCollatorSortKey>> text;
        std::vector<qint64> when;
    };
    const quint32 physicalRows = rows.rowCount();
    std::vector<Keys> keys(parts.size());
    for (size_t p = 0; p < parts.size(); ++p) {
        Keys &k = keys[p];
        const bool isDate = isDateColumn[size_t(parts[p].column)];
        // The arrays are indexed by physical row number, so they span the whole store even when
        // order names few rows. Rows outside order keep the empty mark and take no part in the
        // comparison.
        k.empty.assign(physicalRows, 1);
        if (isDate)
            k.when.assign(physicalRows, 0);
        else
            k.text.resize(physicalRows);
        for (quint32 physical : order) {
            const auto value = rows.cell(physical, parts[p].column);
            if (!value || value->empty())
                continue;
            k.empty[physical] = 0;
            const QString textValue = QString::fromUtf8(value->data(), qsizetype(value->size()));
            if (isDate) {
                const QDateTime dt = DateTimeText::fromStorage(textValue);
                k.when[physical] = dt.isValid() ? dt.toMSecsSinceEpoch() : 0;
            } else {
                k.text[physical] = collator.sortKey(textValue);
            }
        }
    }
    auto compare = [&](quint32 a, quint32 b) {
        for (size_t p = 0; p < parts.size(); ++p) {
            const Keys &k = keys[p];
            // With a empty and b filled, 0 - 1 gives -1 and a comes first. Descending turns that
            // round, so empty values then come last.
            int result;
            if (k.empty[a] || k.empty[b])
                result = int(!k.empty[a]) - int(!k.empty[b]);
            else if (!k.when.empty())
                result = k.when[a] < k.when[b] ? -1 : (k.when[a] > k.when[b] ? 1 : 0);
            else
                result = k.text[a]->compare(*k.text[b]);
            if (result != 0)
                return parts[p].descending ? result > 0 : result < 0;
        }
        return false;
    };
    // The stable sort keeps the incoming order of equal rows, so sorting by number first makes
    // ties independent of how order arrived.
    std::sort(order.begin(), order.end());
    std::stable_sort(order.begin(), order.end(), compare);
}
