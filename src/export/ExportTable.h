#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

// What an exporter writes: titled columns of one kind each, and rows of cells. The grid and the
// statistics window's tables both offer their rows this way, so every exporter serves them all.
enum class CellKind { Text, Number, DateTime };

struct ExportCell
{
    bool empty = true;
    QString text;       // Text
    double number = 0;  // Number
    QDateTime when;     // DateTime, a wall-clock time without a time zone
};

class ExportTable
{
public:
    virtual ~ExportTable() = default;
    virtual QStringList titles() const = 0;
    virtual std::vector<CellKind> kinds() const = 0;
    // Column widths in screen pixels, for writers that keep them.
    virtual std::vector<int> pixelWidths() const = 0;
    virtual qint64 rowCount() const = 0;
    // The cells of one row, one per column, in order.
    virtual void row(qint64 index, std::vector<ExportCell> &cells) const = 0;
    // Where hasRowText(): a row's cells as the UTF-8 text a writer puts down, held by the table, so they are
    // written without a detour through row(); a cell left nullopt is taken from row(). Valid until the next call.
    virtual bool hasRowText() const { return false; }
    virtual void rowText(qint64, std::vector<std::optional<std::string_view>> &) const {}

    // A cell as plain text: numbers as numbers read, dates as "YYYY-MM-DD HH:MM:SS" (or their text where they
    // do not read), empty cells empty.
    static QString plainText(const ExportCell &cell, CellKind kind);

    static ExportCell textCell(const QString &text)
    {
        ExportCell cell;
        cell.empty = text.isEmpty();
        cell.text = text;
        return cell;
    }
    static ExportCell numberCell(double value)
    {
        ExportCell cell;
        cell.empty = false;
        cell.number = value;
        return cell;
    }
    // A date that does not read keeps its text, which the writers then write as text.
    // A date as the reply table keeps it ("YYYY-MM-DD HH:MM:SS"); its text where it does not read.
    static ExportCell storedDateCell(const QString &stored);
    static ExportCell dateCell(const QDateTime &when, const QString &textIfInvalid = {})
    {
        ExportCell cell;
        cell.when = when;
        if (!when.isValid())
            cell.text = textIfInvalid;
        cell.empty = !when.isValid() && cell.text.isEmpty();
        return cell;
    }
};
