// The one table of failures: each kind's exit status (scripts rely on the numbers) and how the window's box
// shows its message.
#include "common/FailureKinds.h"

#include <QTest>

// Test tables store their cells by meta type, so ErrorKind must be declared as one before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(ErrorKind)

class TestFailureKinds : public QObject
{
    Q_OBJECT

private slots:
    void eachKindHasItsStatusAndBox_data()
    {
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("asItStands");
        QTest::newRow("other") << ErrorKind::Other << 1 << false;
        QTest::newRow("usage") << ErrorKind::Usage << 2 << false;
        QTest::newRow("login") << ErrorKind::Login << 3 << true;
        QTest::newRow("network") << ErrorKind::Network << 4 << false;
        // Shares status 4 with the network failure, so a script cannot tell the two apart by the
        // number.
        QTest::newRow("page content") << ErrorKind::PageContent << 4 << false;
        QTest::newRow("not an archive page") << ErrorKind::NotThreadPage << 5 << true;
        QTest::newRow("database") << ErrorKind::Database << 7 << false;
        QTest::newRow("thread busy") << ErrorKind::ThreadBusy << 8 << true;
        QTest::newRow("file") << ErrorKind::File << 9 << true;
    }
    void eachKindHasItsStatusAndBox()
    {
        QFETCH(ErrorKind, kind);
        QFETCH(int, status);
        QFETCH(bool, asItStands);
        // The entry found must carry the kind asked for. Network and PageContent agree in status
        // and box flag, so only this comparison would notice them swapped.
        QCOMPARE(failureFace(kind).kind, kind);
        QCOMPARE(int(failureFace(kind).exitStatus), status);
        QCOMPARE(failureFace(kind).boxAsItStands, asItStands);
    }

    void aMessageGoesOnOneLine()
    {
        // A CR LF pair becomes one blank, not two; a lone LF or CR, as in the next check, becomes
        // one blank each.
        QCOMPARE(oneLine("Socket Error # 10061\r\nConnection refused."), QStringLiteral("Socket Error # 10061 Connection refused."));
        QCOMPARE(oneLine("a\nb\rc"), QStringLiteral("a b c"));
    }
};

QTEST_GUILESS_MAIN(TestFailureKinds)
#include "test_failurekinds.moc"
