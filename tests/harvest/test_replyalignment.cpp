// The alignment that recognises a page's replies among the stored ones, as a table of cases.
#include "harvest/ReplyAlignment.h"

#include <QTest>

using Candidates = std::vector<std::vector<int>>;
Q_DECLARE_METATYPE(Candidates)
Q_DECLARE_METATYPE(std::vector<int>)

class TestReplyAlignment : public QObject
{
    Q_OBJECT

private slots:
    void alignsAsManyAsPossibleInOrder_data()
    {
        QTest::addColumn<Candidates>("candidates");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("nothing") << Candidates{} << std::vector<int>{};
        QTest::newRow("all new") << Candidates{{}, {}} << std::vector<int>{-1, -1};
        QTest::newRow("the same page again") << Candidates{{4}, {5}, {6}} << std::vector<int>{4, 5, 6};
        QTest::newRow("a stored reply gone from between") << Candidates{{4}, {6}} << std::vector<int>{4, 6};
        QTest::newRow("new replies after the stored ones") << Candidates{{4}, {5}, {}, {}} << std::vector<int>{4, 5, -1, -1};
        // A double post: two replies alike, one stored; the first takes it, the second is new.
        QTest::newRow("a double post, one stored") << Candidates{{7}, {7}} << std::vector<int>{7, -1};
        QTest::newRow("a double post, both stored") << Candidates{{7, 8}, {7, 8}} << std::vector<int>{7, 8};
        // One reply out of order cannot break the chain of the others.
        QTest::newRow("out of order") << Candidates{{1}, {9}, {2}, {3}} << std::vector<int>{1, -1, 2, 3};
    }
    void alignsAsManyAsPossibleInOrder()
    {
        QFETCH(Candidates, candidates);
        QFETCH(std::vector<int>, expected);
        QCOMPARE(alignInOrder(candidates), expected);
    }
};

QTEST_GUILESS_MAIN(TestReplyAlignment)
#include "test_replyalignment.moc"
