// The policy both faces keep a thread current by: what each update's outcome does to the updates that follow.
#include "harvest/KeepCurrent.h"

#include <QTest>

Q_DECLARE_METATYPE(ErrorKind)

class TestKeepCurrent : public QObject
{
    Q_OBJECT

private slots:
    // Two updates a minute apart; the second fails with the kind given (Other: it stores 4).
    void aFailureOfEachKind_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QString>("line");
        QTest::newRow("new replies") << false << ErrorKind::Other << true << "自动更新 20:01：新增 4 条";
        QTest::newRow("the network: counted, the next update waits")
            << true << ErrorKind::Network << true << "自动更新 20:01 失败（第 1 次）：Connection refused.";
        QTest::newRow("a soft block stops them") << true << ErrorKind::NotThreadPage << false << "自动更新已停止：验证码";
        QTest::newRow("an expired login stops them") << true << ErrorKind::Login << false << "自动更新已停止：验证码";
        QTest::newRow("the lock held elsewhere stops them") << true << ErrorKind::ThreadBusy << false << "自动更新已停止：验证码";
        QTest::newRow("the database stops them") << true << ErrorKind::Database << false << "自动更新已停止：验证码";
    }
    void aFailureOfEachKind()
    {
        QFETCH(bool, fails);
        QFETCH(ErrorKind, kind);
        QFETCH(bool, goesOn);
        QFETCH(QString, line);
        SteppedClock clock(UpdateSchedule::readTime("2026-12-24 20:00:00"));
        KeepCurrent keeping;
        keeping.start(clock.now(), 1, std::nullopt);
        QVERIFY(keeping.due(clock.now()));
        QCOMPARE(keeping.runDue(clock, [] { return 30; }).line, QStringLiteral("自动更新 20:00：新增 30 条"));
        clock.set(UpdateSchedule::readTime("2026-12-24 20:00:50"));
        QVERIFY(!keeping.due(clock.now()));
        clock.set(UpdateSchedule::readTime("2026-12-24 20:01:00"));
        QVERIFY(keeping.due(clock.now()));
        const KeepCurrent::Outcome outcome = keeping.runDue(clock, [&]() -> int {
            if (!fails)
                return 4;
            throw AppError(kind == ErrorKind::Network ? "Connection refused." : "验证码", kind);
        });
        QCOMPARE(outcome.line, line);
        QCOMPARE(keeping.running(), goesOn);
        QCOMPARE(outcome.stopped, !goesOn);
        QCOMPARE(outcome.failure.has_value(), fails);
        QCOMPARE(keeping.networkFailures(), kind == ErrorKind::Network && fails ? 1 : 0);
    }

    // The deadline's walk is the last; a deadline given while running counts from then on.
    void theDeadlinesWalkIsTheLast()
    {
        SteppedClock clock(UpdateSchedule::readTime("2026-12-24 20:00:00"));
        KeepCurrent keeping;
        keeping.start(clock.now(), 5, std::nullopt);
        QVERIFY(!keeping.runDue(clock, [] { return 1; }).deadlineReached);
        keeping.setDeadline(UpdateSchedule::readTime("2026-12-24 20:02:00"));
        clock.set(UpdateSchedule::readTime("2026-12-24 20:02:00"));
        QVERIFY(keeping.due(clock.now()));
        const KeepCurrent::Outcome last = keeping.runDue(clock, [] { return 2; });
        QVERIFY(last.deadlineReached);
        QVERIFY(!keeping.running());
        QCOMPARE(keeping.updates(), 2);
    }
};

QTEST_GUILESS_MAIN(TestKeepCurrent)
#include "test_keepcurrent.moc"
