// Recognising a page's replies among the stored ones, without a forum or a database: tables of stored records
// and scanned replies, and what is new (label and forum floor), what was edited, what moved.
#include "harvest/ReplyRecognition.h"

#include <QTest>

namespace {

// "user|minute|text": a reply of the thread; the minute makes its date.
StoredReply reply(const QString &line)
{
    const QStringList parts = line.split(u'|');
    return {parts.value(0), parts.value(2), QStringLiteral("2008-05-06 08:%1:00").arg(parts.value(1).toInt(), 2, 10, QChar(u'0'))};
}

} // namespace

class TestReplyRecognition : public QObject
{
    Q_OBJECT

private slots:
    void aPageAgainstTheStoredReplies_data()
    {
        QTest::addColumn<QStringList>("stored");  // "user|minute|text|page|position|label", in the order stored
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QStringList>("scanned"); // "user|minute|text", blank user for a blank name
        QTest::addColumn<QStringList>("expectedNew");   // "label@position user"
        QTest::addColumn<QStringList>("expectedEdits"); // "stored index:new text"
        QTest::addColumn<int>("recognised");
        QTest::addColumn<bool>("numberingMoved");

        const QStringList firstPage{"甲|0|一|1|0|0", "乙|1|二|1|1|1", "丙|2|三|1|2|2"};
        QTest::newRow("the same page") << firstPage << 1 << 3 << QStringList{"甲|0|一", "乙|1|二", "丙|2|三"}
                                       << QStringList{} << QStringList{} << 3 << false;
        QTest::newRow("growth at the end")
            << firstPage << 1 << 0 << QStringList{"甲|0|一", "乙|1|二", "丙|2|三", "丁|3|四"}
            << QStringList{"3@3 丁"} << QStringList{} << 3 << false;
        QTest::newRow("an edit keeps its label")
            << firstPage << 1 << 3 << QStringList{"甲|0|一", "乙|1|改过", "丙|2|三"} << QStringList{}
            << QStringList{"1:改过"} << 3 << false;
        // The forum deleted 乙: 丙 moves up a place and a reply from page 2 onto page 1.
        QTest::newRow("a deletion moves replies up")
            << (firstPage + QStringList{"丁|3|四|2|3|3", "戊|4|五|2|4|4"}) << 1 << 3
            << QStringList{"甲|0|一", "丙|2|三", "丁|3|四"} << QStringList{} << QStringList{} << 3 << true;
        // New replies after a recognised one are numbered on from the thread's last label, never twice.
        QTest::newRow("new replies go on from the last label")
            << (firstPage + QStringList{"丁|3|四|2|3|9"}) << 2 << 3 << QStringList{"丁|3|四", "戊|5|五", "己|6|六"}
            << QStringList{"10@4 戊", "11@5 己"} << QStringList{} << 1 << false;
        // A double post: the same text twice in a minute is two replies.
        QTest::newRow("a double post") << firstPage << 1 << 0
                                       << QStringList{"甲|0|一", "乙|1|二", "丙|2|三", "丙|2|三"}
                                       << QStringList{"3@3 丙"} << QStringList{} << 3 << false;
        // A stored reply never moves down: one like it further down the thread is a new reply.
        QTest::newRow("never down") << firstPage << 3 << 3 << QStringList{"甲|0|一"} << QStringList{"6@6 甲"}
                                    << QStringList{} << 0 << false;
        QTest::newRow("a blank name repeats the label before it")
            << firstPage << 1 << 0 << QStringList{"甲|0|一", "乙|1|二", "丙|2|三", "丁|3|四", "|4|五"}
            << QStringList{"3@3 丁", "3@4 "} << QStringList{} << 3 << false;
        QTest::newRow("nothing stored") << QStringList{} << 1 << 0 << QStringList{"甲|0|一", "乙|1|二"}
                                        << QStringList{"0@0 甲", "1@1 乙"} << QStringList{} << 0 << false;
    }
    void aPageAgainstTheStoredReplies()
    {
        QFETCH(QStringList, stored);
        QFETCH(int, page);
        QFETCH(int, perPage);
        QFETCH(QStringList, scanned);
        QFETCH(QStringList, expectedNew);
        QFETCH(QStringList, expectedEdits);
        QFETCH(int, recognised);
        QFETCH(bool, numberingMoved);

        std::vector<KnownReply> known;
        for (const QString &record : stored) {
            const QStringList parts = record.split(u'|');
            KnownReply k;
            k.id = qint64(known.size());
            k.reply = reply(record);
            k.page = parts.value(3).toInt();
            k.position = parts.value(4).toInt();
            k.floorNo = parts.value(5).toInt();
            known.push_back(k);
        }
        ReplyRecognition recognition;
        recognition.load(known);
        recognition.startAt(page);
        // The floor counter at the page's start, as the walk keeps it: the label before the page's first reply.
        const int startFloorNo = page == 1 ? -1 : (page - 1) * qMax(perPage, 1) - 1;
        std::vector<ScannedForm> forms;
        int counter = startFloorNo;
        for (const QString &seen : scanned) {
            const bool blank = seen.startsWith(u'|');
            if (!blank)
                ++counter;
            forms.push_back({reply(seen), counter, blank});
        }
        ReplyRecognition::PageOutcome outcome = recognition.recognise(page, forms, startFloorNo, perPage);

        QStringList fresh;
        for (const KnownReply &k : outcome.newReplies)
            fresh << QStringLiteral("%1@%2 %3").arg(k.floorNo).arg(k.position).arg(k.reply.user);
        QCOMPARE(fresh, expectedNew);
        QStringList edits;
        for (const auto &[id, text] : outcome.edits)
            edits << QStringLiteral("%1:%2").arg(id).arg(text);
        QCOMPARE(edits, expectedEdits);
        QCOMPARE(outcome.recognised, recognised);
        QCOMPARE(outcome.numberingMoved, numberingMoved);

        // Once taken, the page is recognised whole when walked again.
        const size_t before = recognition.size();
        recognition.taken(outcome);
        QCOMPARE(recognition.size(), before + size_t(expectedNew.size()));
        recognition.startAt(page);
        const ReplyRecognition::PageOutcome again = recognition.recognise(page, forms, startFloorNo, perPage);
        QCOMPARE(again.newReplies.size(), size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestReplyRecognition)
#include "test_replyrecognition.moc"
