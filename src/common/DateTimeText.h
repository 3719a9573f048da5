#pragma once

#include <QDateTime>
#include <QString>

// How reply dates are read from page text, kept in the table and shown.
namespace DateTimeText {

// The current year, read from the clock at most once a minute (a walk reads a date for every reply, and the
// local date costs a look at the time zone file each time).
int thisYear();

// Reads "year-month-day [hours:minutes[:seconds[.ms]] [AM|PM]]" (date separator "-" or "/") on every machine.
// One- and two-digit years fall within the hundred years that begin 50 years before the current year.
// When the date does not read, the whole text is read as a time on 30 December 1899.
// Throws AppError("'<text>' is not a valid date and time") when nothing reads. The result carries no time zone
// (Qt::UTC): it is the forum's wall-clock time.
QDateTime fromReplyText(const QString &text, int currentYear = thisYear());

// The form kept in the table: "YYYY-MM-DD HH:MM:SS".
QString toStorage(const QDateTime &value);
QDateTime fromStorage(QStringView text);

// The system locale's short date, a blank and its long time without a time zone; no time at midnight.
QString toDisplay(const QDateTime &value);

} // namespace DateTimeText
