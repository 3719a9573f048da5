#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <optional>
#include <string_view>

// A set of rows with a current row, as the grid and the grid tools see it.
// Rows are served from memory; the model side gives one column per field.
class DataSet : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class FieldKind { Data, Lookup, Calculated };
    struct FieldInfo
    {
        QString name;
        FieldKind kind = FieldKind::Data;
        QString keyFields; // lookup and calculated fields: the key fields, separated by ';'
        bool isDateTime = false;
    };
    using Bookmark = qint64;

    explicit DataSet(QString name, QObject *parent = nullptr);

    const QString &name() const { return m_name; }

    virtual bool active() const = 0;
    virtual int fieldCount() const = 0;
    virtual FieldInfo fieldInfo(int field) const = 0;
    virtual int recordCount() const = 0;
    // The text the grid shows for a field of a row (rows in the current order).
    virtual QString displayText(int row, int field) const = 0;
    // The value as the table holds it (dates as "YYYY-MM-DD HH:MM:SS"); the display text where there is no other.
    virtual QString storedText(int row, int field) const { return displayText(row, field); }
    // The same as the UTF-8 bytes the data set holds, without a copy, where it holds them so; else nothing.
    virtual std::optional<std::string_view> storedUtf8(int, int) const { return std::nullopt; }
    virtual Bookmark bookmark() const = 0;
    virtual void setBookmark(Bookmark mark) = 0;

    // -1 when no field has that exact name.
    virtual int fieldIndex(const QString &fieldName) const;
    QString currentDisplayText(int field) const { return displayText(m_current, field); }

    int recNo() const { return m_current; }
    bool eof() const { return m_eof; }
    void first();
    void next();
    void moveTo(int row);

    // Calls nest; the grid follows the current row again after as many enables as disables.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The current row moved (not sent while controls are disabled; enabling sends the row reached).
    void currentRowChanged(int row);

protected:
    // Raises the error for operations on a closed data set.
    virtual void checkActive() const = 0;
    // Runs before the current row moves (an unposted record is settled here).
    virtual void beforeMove() {}
    void setCurrent(int row, bool eof, bool notifyAlways = false);
    void notifyCurrentRow();

private:
    QString m_name;
    int m_current = -1;
    bool m_eof = true;
    int m_disableCount = 0;
};
