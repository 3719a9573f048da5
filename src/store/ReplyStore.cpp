/*
 * Turns one reply into a record of the data set: append, fill four fields, post. The two functions
 * differ in their input, raw GBK bytes or values already in stored form, and only the second can
 * hold the record back from the shown rows.
 */
#include "store/ReplyStore.h"

#include "common/Gbk.h"
#include "store/ADODataSet.h"
#include "common/DateTimeText.h"
#include "store/ReplySchema.h"

void appendReply(ADODataSet &dataSet, int floorNo, const QByteArray &name, const QByteArray &content,
                 const QByteArray &dateText)
{
    // Stays outside the try block, so cancel() runs only once this call has appended its record.
    dataSet.append();
    try {
        dataSet.fieldByName(ReplySchema::floorColumn).setAsString(ReplySchema::floorLabel(floorNo));
        dataSet.fieldByName(ReplySchema::userColumn).setAsString(Gbk::decode(Gbk::trimmed(name)));
        dataSet.fieldByName(ReplySchema::contentColumn).setAsString(Gbk::decode(Gbk::trimmed(content)));
        dataSet.fieldByName(ReplySchema::dateColumn).setAsDateTime(DateTimeText::fromReplyText(Gbk::decode(dateText)));
        dataSet.post();
    } catch (...) {
        // A failed post leaves the record unposted, so it has to be dropped before the error goes
        // on.
        dataSet.cancel();
        throw;
    }
}

void appendReplyValues(ADODataSet &dataSet, int floorNo, const QString &user, const QString &content,
                       const QString &storedDate, bool held)
{
    dataSet.append();
    try {
        dataSet.fieldByName(ReplySchema::floorColumn).setAsString(ReplySchema::floorLabel(floorNo));
        dataSet.fieldByName(ReplySchema::userColumn).setAsString(user);
        dataSet.fieldByName(ReplySchema::contentColumn).setAsString(content);
        // The date is already in stored form and goes in as text, without being parsed.
        dataSet.fieldByName(ReplySchema::dateColumn).setAsString(storedDate);
        dataSet.post(held ? ADODataSet::PostMode::Held : ADODataSet::PostMode::Show);
    } catch (...) {
        dataSet.cancel();
        throw;
    }
}
