/*
 * Keeps the current row and the end flag over rows that subclasses supply, and serves them to Qt
 * views as a flat table. A move first checks that the set is open, then lets beforeMove() settle
 * pending work, and only then picks the row, as settling may change the row count.
 */
#include "store/DataSet.h"

DataSet::DataSet(QString name, QObject *parent) : QAbstractTableModel(parent), m_name(std::move(name))
{
    setObjectName(m_name);
}

int DataSet::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < fieldCount(); ++i) {
        if (fieldInfo(i).name == fieldName)
            return i;
    }
    return -1;
}

void DataSet::first()
{
    checkActive();
    beforeMove();
    const int count = recordCount();
    setCurrent(count > 0 ? 0 : -1, count == 0);
}

void DataSet::next()
{
    checkActive();
    beforeMove();
    // On the last row only the end flag changes: with 3 rows, next() at row 2 stays there and sets
    // eof.
    if (m_current + 1 < recordCount())
        setCurrent(m_current + 1, false);
    else
        m_eof = true;
}

void DataSet::moveTo(int row)
{
    checkActive();
    if (row == m_current || row < 0 || row >= recordCount())
        return;
    beforeMove();
    // Clamped again because beforeMove() may have shortened the rows.
    setCurrent(qMin(row, recordCount() - 1), false);
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // A surplus enable is ignored; the last matching one signals even if the row has not moved.
    if (m_disableCount > 0 && --m_disableCount == 0)
        emit currentRowChanged(m_current);
}

void DataSet::setCurrent(int row, bool eof, bool notifyAlways)
{
    // Set before the early return, as the flag can change while the row does not.
    m_eof = eof;
    if (row == m_current && !notifyAlways)
        return;
    m_current = row;
    notifyCurrentRow();
}

void DataSet::notifyCurrentRow()
{
    if (m_disableCount == 0)
        emit currentRowChanged(m_current);
}

int DataSet::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : recordCount();
}

int DataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant DataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return displayText(index.row(), index.column());
}

QVariant DataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < fieldCount() ? QVariant(fieldInfo(section).name) : QVariant();
    return section + 1;
}
