/*
 * Checks DateTimeText in both directions: forum text is read, storage text is written and read
 * back, and the text for the user is built. Qt Test pairs each `_data` function with the slot of
 * the same name and runs that slot once per row, handing over the columns through QFETCH. Readable
 * and unreadable texts have separate tables, since one compares a result and the other expects an
 * AppError. Both pass 2026 as the year, so the outcome does not depend on the day of the run.
 */
#include "common/AppError.h"
#include "common/DateTimeText.h"

#include <QTest>

class TestDateTimeText : public QObject
{
    Q_OBJECT

private slots:
    void readsReplyDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("forum date with seconds") << "2008-05-06 12:30:00" << "2008-05-06 12:30:00";
        QTest::newRow("slashes") << "2008/5/6 7:05:09" << "2008-05-06 07:05:09";
        QTest::newRow("date only") << "2008-05-06" << "2008-05-06 00:00:00";
        // The century follows from the number: 80 becomes 1980, 08 and 8 become 2008.
        QTest::newRow("two-digit year, last century") << "80-01-02 10:00:00" << "1980-01-02 10:00:00";
        QTest::newRow("two-digit year, this century") << "08-01-02 10:00:00" << "2008-01-02 10:00:00";
        QTest::newRow("one-digit year") << "8-01-02 10:00" << "2008-01-02 10:00:00";
        QTest::newRow("afternoon marker") << "2008-05-06 1:30:00 PM" << "2008-05-06 13:30:00";
        QTest::newRow("morning marker at twelve") << "2008-05-06 12:15 am" << "2008-05-06 00:15:00";
        QTest::newRow("text after a valid time") << "2008-05-06 12:30:00 回复" << "2008-05-06 12:30:00";
        // Without a date the time falls on 1899-12-30, day zero of OLE Automation dates.
        QTest::newRow("time alone") << "12:30:00" << "1899-12-30 12:30:00";
        // The year missing here comes from the second argument of fromReplyText.
        QTest::newRow("month and day") << "5-6 08:00" << "2026-05-06 08:00:00";
    }
    void readsReplyDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(DateTimeText::toStorage(DateTimeText::fromReplyText(text, 2026)), expected);
    }

    void refusesUnreadableTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds marker alone") << ":00";
        QTest::newRow("empty") << "";
        QTest::newRow("month 13") << "2008-13-06 12:30:00";
        QTest::newRow("minute 60") << "2008-05-06 12:60:00";
        QTest::newRow("hour 24") << "2008-05-06 24:00:00";
        QTest::newRow("day 31 of April") << "2008-04-31";
        // Text after a complete time is ignored, but text in place of the time refuses the whole
        // input instead of giving midnight.
        QTest::newRow("date then no time") << "2008-05-06 xx";
        QTest::newRow("words") << "yesterday:00";
        QTest::newRow("hour 13 with PM") << "2008-05-06 13:00 PM";
    }
    void refusesUnreadableTexts()
    {
        QFETCH(QString, text);
        try {
            DateTimeText::fromReplyText(text, 2026);
            // Reached only when nothing was thrown; without it a wrongly accepted text would pass.
            QFAIL("read an unreadable text");
        } catch (const AppError &error) {
            QCOMPARE(error.message(), QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
    }

    void storageRoundTrip()
    {
        // QDateTime compares instants, so reading the text back as local time would fail wherever
        // local time is not UTC.
        const QDateTime when(QDate(2008, 5, 6), QTime(12, 30, 1), Qt::UTC);
        QCOMPARE(DateTimeText::fromStorage(DateTimeText::toStorage(when)), when);
    }

    void displayLeavesOutMidnight()
    {
        const QDateTime midnight(QDate(2008, 5, 6), QTime(0, 0));
        const QDateTime noon(QDate(2008, 5, 6), QTime(12, 30, 5));
        // The expected date is built from the system locale, so the test holds under any regional
        // setting.
        const QString date = QLocale::system().toString(QDate(2008, 5, 6), QLocale::ShortFormat);
        QCOMPARE(DateTimeText::toDisplay(midnight), date);
        QVERIFY(DateTimeText::toDisplay(noon).startsWith(date + u' '));
        QVERIFY(DateTimeText::toDisplay(noon).contains(QStringLiteral("12:30:05")));
        QVERIFY(!DateTimeText::toDisplay(noon).contains(QStringLiteral("UTC")));
        QCOMPARE(DateTimeText::toDisplay(QDateTime()), QString());
    }
};

QTEST_GUILESS_MAIN(TestDateTimeText)
#include "test_datetimetext.moc"
