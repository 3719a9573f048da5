// When updates of a thread kept current are due: the interval, the deadline's last walk, a machine that slept,
// a clock set back.
#include "harvest/UpdateSchedule.h"

#include <QTest>

namespace {
QDateTime at(const char *time)
{
    return UpdateSchedule::readTime(QString::fromLatin1(time));
}
} // namespace

class TestUpdateSchedule : public QObject
{
    Q_OBJECT

private slots:
    // Each step: an update began and ended at these times; then when the next is due ("" once they stopped).
    void updatesUpToTheDeadline_data()
    {
        QTest::addColumn<QString>("deadline");
        QTest::addColumn<QStringList>("steps"); // "began|ended|next due"
        QTest::newRow("every 5 minutes, no deadline")
            << "" << QStringList{"2026-12-24 19:00:00|2026-12-24 19:00:20|2026-12-24 19:05:20",
                                 "2026-12-24 19:05:20|2026-12-24 19:05:21|2026-12-24 19:10:21"};
        QTest::newRow("the last walk at the deadline, then none")
            << "2026-12-24 19:08:00" << QStringList{"2026-12-24 19:00:00|2026-12-24 19:00:20|2026-12-24 19:05:20",
                                                    "2026-12-24 19:05:20|2026-12-24 19:05:30|2026-12-24 19:08:00",
                                                    "2026-12-24 19:08:00|2026-12-24 19:08:10|"};
        QTest::newRow("a walk that runs past the deadline: one more at once, the last")
            << "2026-12-24 19:02:00" << QStringList{"2026-12-24 19:00:00|2026-12-24 19:03:00|2026-12-24 19:02:00",
                                                    "2026-12-24 19:03:00|2026-12-24 19:03:05|"};
        QTest::newRow("started after the deadline: one walk")
            << "2026-12-24 18:00:00" << QStringList{"2026-12-24 19:00:00|2026-12-24 19:00:20|"};
    }
    void updatesUpToTheDeadline()
    {
        QFETCH(QString, deadline);
        QFETCH(QStringList, steps);
        UpdateSchedule schedule;
        const std::optional<QDateTime> end = deadline.isEmpty() ? std::nullopt : std::optional(UpdateSchedule::readTime(deadline));
        schedule.start(UpdateSchedule::readTime(steps.first().section('|', 0, 0)), 5, end);
        for (const QString &step : steps) {
            const QStringList parts = step.split('|');
            QVERIFY(schedule.due(UpdateSchedule::readTime(parts[0])));
            schedule.updated(UpdateSchedule::readTime(parts[0]), UpdateSchedule::readTime(parts[1]));
            QCOMPARE(schedule.nextDue().value_or(QDateTime()), parts[2].isEmpty() ? QDateTime() : UpdateSchedule::readTime(parts[2]));
        }
    }

    void aSleptMachineGetsOneUpdateAndASetBackClockNoLongWait()
    {
        UpdateSchedule schedule;
        schedule.start(at("2026-12-24 10:00:00"), 15, std::nullopt);
        schedule.updated(at("2026-12-24 10:00:00"), at("2026-12-24 10:00:10"));
        // Woken three hours later: due once; after that update, the next is an interval later again.
        QVERIFY(schedule.due(at("2026-12-24 13:00:00")));
        schedule.updated(at("2026-12-24 13:00:00"), at("2026-12-24 13:00:05"));
        QVERIFY(!schedule.due(at("2026-12-24 13:00:06")));
        QCOMPARE(*schedule.nextDue(), at("2026-12-24 13:15:05"));
        // The clock set back a day: the next update stays one interval away, not a day.
        schedule.clockSeen(at("2026-12-23 13:00:00"));
        QCOMPARE(*schedule.nextDue(), at("2026-12-23 13:15:00"));
    }

    void intervalsAndTimesRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minutes");
        QTest::newRow("minutes") << "10m" << 10;
        QTest::newRow("a number") << "30" << 30;
        QTest::newRow("hours") << "1h" << 60;
        QTest::newRow("seconds are not taken") << "90s" << 0;
        QTest::newRow("nothing") << "" << 0;
    }
    void intervalsAndTimesRead()
    {
        QFETCH(QString, text);
        QFETCH(int, minutes);
        QCOMPARE(UpdateSchedule::readMinutes(text), minutes);
        QCOMPARE(UpdateSchedule::readTime("2026-12-24T20:00"), QDateTime(QDate(2026, 12, 24), QTime(20, 0)));
        QVERIFY(!UpdateSchedule::readTime("明天").isValid());
    }
};

QTEST_GUILESS_MAIN(TestUpdateSchedule)
#include "test_updateschedule.moc"
