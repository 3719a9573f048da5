#include "common/UpdateThrottle.h"

#include <QTest>

class TestUpdateThrottle : public QObject
{
    Q_OBJECT

private slots:
    // The first request shows at once, a burst within the interval once at its end, a flush what is pending.
    void burstsShowTogether()
    {
        int shown = 0;
        UpdateThrottle throttle(50, [&] { ++shown; });
        throttle.request();
        QCOMPARE(shown, 1);
        for (int i = 0; i < 100; ++i)
            throttle.request();
        QCOMPARE(shown, 1);
        QTRY_COMPARE_WITH_TIMEOUT(shown, 2, 1000);
        QTest::qWait(80);
        QCOMPARE(shown, 2); // nothing was pending any more

        throttle.request(); // a quiet interval has passed: at once
        QCOMPARE(shown, 3);
        throttle.request();
        throttle.flush();
        QCOMPARE(shown, 4);
        throttle.flush();
        QCOMPARE(shown, 4);
        QTest::qWait(80);
        QCOMPARE(shown, 4);
    }
};

QTEST_GUILESS_MAIN(TestUpdateThrottle)
#include "test_updatethrottle.moc"
