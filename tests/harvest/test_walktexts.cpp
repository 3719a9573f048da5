// What the window shows of a walk, as tables of cases.
#include "harvest/WalkTexts.h"

#include <QTest>

class TestWalkTexts : public QObject
{
    Q_OBJECT

    static WalkProgress progressOf(int stored, int skipped, int edited, qint64 elapsedMs, qint64 remainingMs)
    {
        // The page counts are fixed here, so each summary expected below says 3 页 and 1 页没有回复;
        // only the arguments differ between rows.
        WalkProgress p;
        p.stored = stored;
        p.skipped = skipped;
        p.edited = edited;
        p.pagesWalked = 3;
        p.emptyPages = 1;
        p.elapsedMs = elapsedMs;
        p.remainingMs = remainingMs;
        return p;
    }

private slots:
    void progressAndSummary_data()
    {
        QTest::addColumn<WalkProgress>("progress");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("after");
        // A remaining time of -1 means there is no estimate, and the text then ends at the time
        // used. A zero skipped count is left out during the walk but kept in the summary. 4600 ms
        // reads 0:05 and, in the next row, 80499 ms reads 1:20, so seconds are rounded to the
        // nearest.
        QTest::newRow("first pages") << progressOf(12, 0, 0, 4600, -1) << "已存 12 条  用时 0:05"
                                     << "上次统计：3 页，存入 12 条，跳过已存 0 条，1 页没有回复  用时 0:05";
        QTest::newRow("with an estimate") << progressOf(12, 3, 0, 5000, 80499) << "已存 12 条，跳过已存 3 条  用时 0:05  剩余约 1:20"
                                          << "上次统计：3 页，存入 12 条，跳过已存 3 条，1 页没有回复  用时 0:05";
        // An estimate of 0 ms is still shown, as 0:00. Edited replies are counted only in the
        // summary, as part of the skipped ones.
        QTest::newRow("edits") << progressOf(0, 30, 2, 61000, 0) << "已存 0 条，跳过已存 30 条  用时 1:01  剩余约 0:00"
                               << "上次统计：3 页，存入 0 条，跳过已存 30 条(其中 2 条被修改过)，1 页没有回复  用时 1:01";
    }
    void progressAndSummary()
    {
        QFETCH(WalkProgress, progress);
        QFETCH(QString, during);
        QFETCH(QString, after);
        QCOMPARE(WalkTexts::progress(progress), during);
        QCOMPARE(WalkTexts::summary(progress), after);
    }

    void retryAndQuestion()
    {
        QCOMPARE(WalkTexts::retryWait(4, 15, 2), QStringLiteral("第4页出错，15 秒后重试（第 2 次）"));
        SavedWalk saved;
        saved.start.page = 3;
        saved.rowsPresent = 24;
        QCOMPARE(WalkTexts::continuationQuestion(saved),
                 QStringLiteral("这个帖子上次统计到第3页，表中有它的 24 条回复。\n继续：从第3页接着统计，只存新回复。\n"
                                "重新统计：删除它的这些回复，从第1页开始。"));
        // The answers come in the order in which the question explains them.
        QCOMPARE(WalkTexts::continuationAnswers(), (QStringList{"继续", "重新统计"}));
    }
};

QTEST_GUILESS_MAIN(TestWalkTexts)
#include "test_walktexts.moc"
