#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class ExportTable;
class QIODevice;

// Writes a table as CSV that spreadsheets open with Chinese intact: UTF-8 with a byte-order mark, CR LF line
// ends, fields quoted as RFC 4180 says, dates as "YYYY-MM-DD HH:MM:SS". A text field that begins with "=",
// "+", "-", "@", a tab or a carriage return gets a leading apostrophe, so a spreadsheet never takes a
// stranger's text for a formula. tick runs now and then (to keep a window painted). False when a write failed.
bool writeCsv(const ExportTable &table, QIODevice &out, const std::function<void()> &tick = {});

// Appends one field, quoted as RFC 4180 says where it holds a comma, a quote or a line break; no guard.
void appendCsvField(QByteArray &line, const QString &value);

// The same into a file, through a temporary one, so a failure leaves an earlier file as it was.
// Throws AppError with the reason.
void writeCsvFile(const ExportTable &table, const QString &path, const std::function<void()> &tick = {});
