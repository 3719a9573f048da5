#pragma once

#include <QByteArray>
#include <QString>

class ADODataSet;

// Appends one reply to the data set and posts it: the floor label of floorNo, the trimmed name and content
// (GBK bytes, decoded here) and the date text read as a date and time. A reply that cannot be stored whole
// is not stored at all: its record is cancelled and the error passed on.
void appendReply(ADODataSet &dataSet, int floorNo, const QByteArray &name, const QByteArray &content,
                 const QByteArray &dateText);

// The same for a reply already in the table's form (the date as "YYYY-MM-DD HH:MM:SS"); held: written but
// not shown until the data set's showHeld().
void appendReplyValues(ADODataSet &dataSet, int floorNo, const QString &user, const QString &content,
                       const QString &storedDate, bool held = false);
