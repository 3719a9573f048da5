#include "common/AppError.h"
#include "forum/ForumPages.h"
#include "forum/HttpClient.h"
#include "harvest/ForumAccess.h"
#include "support/DemoForumProcess.h"

#include <QTest>

class TestForumAccess : public QObject
{
    Q_OBJECT

private slots:
    // Transfers started ahead share one client: they must run one after the other, in order, each answered
    // with its own page (two at once on one client garble or crash), over one kept-alive connection.
    void transfersStartedAheadRunInOrder()
    {
        DemoForumProcess forum({"--pages", "12", "--replies", "3", "--delay-ms", "5"});
        QVERIFY(forum.running());
        HttpClient http;
        ForumAccess access(http);
        const QString thread = ForumPages::withoutHtmlSuffix(forum.threadAddress());
        std::vector<std::function<QByteArray()>> started;
        for (int page = 1; page <= 12; ++page)
            started.push_back(access.startGet(ForumPages::pageAddress(thread, page), CancelToken()));
        // A plain get and a cancelled transfer among them wait their turn too.
        const QByteArray first = access.get(ForumPages::pageAddress(thread, 1));
        CancelToken cancel;
        cancel.cancel();
        auto cancelled = access.startGet(ForumPages::pageAddress(thread, 2), cancel);
        QStringList totals;
        for (int page = 1; page <= 12; ++page) {
            const QByteArray body = started[size_t(page - 1)]();
            QVERIFY(ForumPages::isArchivePage(body));
            totals << QString::number(ForumPages::shownPageTotal(body));
            QVERIFY2(body.contains("_" + QByteArray::number(page) + ".html") || page == 1, qPrintable(QString::number(page)));
        }
        QCOMPARE(totals, QStringList(12, "12"));
        QVERIFY(ForumPages::isArchivePage(first));
        bool threw = false;
        try {
            cancelled();
        } catch (const OperationCancelled &) {
            threw = true;
        }
        QVERIFY(threw);
        const QByteArray stats = http.get((forum.base() + "stats").toUtf8());
        QVERIFY2(stats.startsWith("connections 1\n"), stats.constData());
    }
};

QTEST_GUILESS_MAIN(TestForumAccess)
#include "test_forumaccess.moc"
