#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

// A CSV file's rows as Python's csv module reads it (an independent reader), cells joined with "|"; the first
// row (the titles) left out unless asked for. Needs EXPORT_READERS_DIR.
inline QStringList csvRowsReadBack(const QString &file, bool withTitles = false)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(EXPORT_READERS_DIR "/read_csv.py"), file});
    reader.waitForFinished(60000);
    QStringList rows;
    const QJsonArray csvRows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    for (qsizetype r = withTitles ? 0 : 1; r < csvRows.size(); ++r) {
        QStringList cells;
        for (const QJsonValue &cell : csvRows[r].toArray())
            cells << cell.toString();
        rows << cells.join(u'|');
    }
    return rows;
}
