/*
 * Checks the statistics on a thread's replies: ranking, floor lists and look-ups, seeded draws,
 * counts per day, and the tables and charts built from them. Most tests build the same eight-reply
 * snapshot in memory and compare results flattened to short strings, so a failure prints readable
 * lines. Where a test has a _data slot, Qt Test runs that first and then calls the test once per
 * row. The expected floors, counts and dates are worked out from the rows of contest(), so a
 * change there reaches many tests.
 */
#include "common/AppError.h"
#include "stats/ContestStats.h"
#include "stats/StatsTables.h"
#include "support/ErrorOf.h"

#include <QTest>

namespace {

// A plain aggregate, so that a snapshot can be written as nested brace lists. The pointers refer
// to string literals, which outlive every use.
struct R
{
    const char *floor;
    const char *user;
    const char *content;
    const char *date;
};

// Appends in the order given. The literals are UTF-8 and are converted explicitly.
ReplySnapshot snapshotOf(std::initializer_list<R> replies)
{
    ReplySnapshot snapshot;
    for (const R &r : replies)
        snapshot.append(QString::fromUtf8(r.floor), QString::fromUtf8(r.user), QString::fromUtf8(r.content),
                        QString::fromUtf8(r.date));
    return snapshot;
}

// A small contest thread: 张三 3 replies, 李四 2, 王五 2, a blank name 1, the opening post by 张三.
ReplySnapshot contest()
{
    // The rows carry the edge cases the tests lean on: a blank name at 4楼, blanks around the
    // content of 5楼, replies shorter than 3 characters (沙发, 顶, 七), and 张三 posting both first and
    // last.
    return snapshotOf({{"楼主", "张三", "开帖了，大家来盖楼", "2008-05-06 08:00:00"},
                       {"1楼", "李四", "沙发", "2008-05-06 08:01:00"},
                       {"2楼", "王五", "板凳板凳板凳", "2008-05-06 09:00:00"},
                       {"3楼", "张三", "顶", "2008-05-07 10:00:00"},
                       {"4楼", "", "匿名的回复内容", "2008-05-07 11:00:00"},
                       {"5楼", "王五", "  第五楼  ", "2008-05-08 12:00:00"},
                       {"6楼", "李四", "第六楼的回复", "2008-05-08 13:00:00"},
                       {"7楼", "张三", "七", "2008-05-09 14:00:00"}});
}

// One line per row: rank, user, replies, first floor-last floor. "1 张三 3 0-7" is rank 1 with 3
// replies, from the opening post (floor 0) to 7楼.
QStringList rankLines(const Ranking &ranking)
{
    QStringList lines;
    for (const RankRow &row : ranking.rows)
        lines << QStringLiteral("%1 %2 %3 %4-%5").arg(row.rank).arg(row.user).arg(row.replies).arg(row.firstFloor).arg(row.lastFloor);
    return lines;
}

} // namespace

// addColumn and QFETCH handle table values by their meta type. The macro specializes a Qt
// template, so it stands at global scope and not in the anonymous namespace above.
Q_DECLARE_METATYPE(StatsFilter)

class TestContestStats : public QObject
{
    Q_OBJECT

private slots:
    void floorLabelsAsNumbers_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("number");
        QTest::newRow("opening post") << "楼主" << 0;
        QTest::newRow("floor") << "25楼" << 25;
        // -1 is a real floor number here, which is why the table marks "no number" with -99 and
        // not with -1.
        QTest::newRow("before any name") << "-1楼" << -1;
        QTest::newRow("no floor") << "楼" << -99;
        QTest::newRow("other text") << "abc" << -99;
        QTest::newRow("text before 楼") << "x楼" << -99;
    }
    void floorLabelsAsNumbers()
    {
        QFETCH(QString, label);
        QFETCH(int, number);
        QCOMPARE(floorNumber(label).value_or(-99), number);
    }

    void ranking_data()
    {
        QTest::addColumn<StatsFilter>("filter");
        QTest::addColumn<int>("replies");
        QTest::addColumn<QStringList>("lines");
        // Shared ranks use up the places behind them: 李四 and 王五 are both 2, so the next user is 4,
        // not 3. The blank name is ranked like a user and shown as (空).
        QTest::newRow("everything: ties share a rank, then the first floor decides the order")
            << StatsFilter{} << 8 << QStringList{"1 张三 3 0-7", "2 李四 2 1-6", "2 王五 2 2-5", "4 (空) 1 4-4"};
        StatsFilter noOpening;
        noOpening.withoutOpeningPost = true;
        // 张三 loses floor 0 and drops from 3 replies to 2. All three names now tie at rank 1 and
        // stand by first floor: 1, 2, 3.
        QTest::newRow("without the opening post")
            << noOpening << 7 << QStringList{"1 李四 2 1-6", "1 王五 2 2-5", "1 张三 2 3-7", "4 (空) 1 4-4"};
        StatsFilter days;
        days.from = QDate(2008, 5, 7);
        days.to = QDate(2008, 5, 8);
        QTest::newRow("a date window, both ends inclusive")
            << days << 4 << QStringList{"1 张三 1 3-3", "1 (空) 1 4-4", "1 王五 1 5-5", "1 李四 1 6-6"};
        StatsFilter longer;
        longer.minContentChars = 3;
        // "  第五楼  " counts as exactly 3 characters once trimmed and stays in; 沙发, 顶 and 七 fall
        // out, which leaves 5 of the 8 replies.
        QTest::newRow("content of at least 3 characters after trimming")
            << longer << 5 << QStringList{"1 王五 2 2-5", "2 张三 1 0-0", "2 (空) 1 4-4", "2 李四 1 6-6"};
    }
    void ranking()
    {
        QFETCH(StatsFilter, filter);
        QFETCH(int, replies);
        QFETCH(QStringList, lines);
        const Ranking ranking = rankUsers(contest(), filter);
        // This total counts replies that pass the filter, the blank name's included, not ranked
        // users.
        QCOMPARE(ranking.replies, replies);
        QCOMPARE(rankLines(ranking), lines);
    }

    void rankingKeepsFirstAndLastDates()
    {
        // The first row is 张三, whose replies open and close the thread, so its two times are those
        // of 楼主 and 7楼.
        const Ranking ranking = rankUsers(contest(), {});
        const RankRow &first = ranking.rows.front();
        QCOMPARE(ReplySnapshot::toDateTime(first.firstWhen).toString("yyyy-MM-dd HH:mm"), QStringLiteral("2008-05-06 08:00"));
        QCOMPARE(ReplySnapshot::toDateTime(first.lastWhen).toString("yyyy-MM-dd HH:mm"), QStringLiteral("2008-05-09 14:00"));
    }

    void floorLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lastFloor");
        QTest::addColumn<QList<int>>("floors");
        QTest::newRow("numbers and ranges") << "100, 200, 520-522, 888" << 1000 << QList<int>{100, 200, 520, 521, 522, 888};
        QTest::newRow("full-width commas") << "1，2、3" << 10 << QList<int>{1, 2, 3};
        // Multiples start at N itself, so floor 0 is not listed. With a last floor below N, as in
        // the next row, the list is empty and no error is raised.
        QTest::newRow("every 100th floor") << "每 100 楼" << 350 << QList<int>{100, 200, 300};
        QTest::newRow("every 100th floor, no blanks") << "每100楼" << 99 << QList<int>{};
        QTest::newRow("the opening post") << "0" << 5 << QList<int>{0};
        QTest::newRow("blanks around a range's dash") << " 520 - 522 " << 1000 << QList<int>{520, 521, 522};
        // The upper end is cut to the last floor before the range is listed. Without that, this
        // text would ask for about two billion floors.
        QTest::newRow("a range ends at the last floor") << "98-2147483647" << 100 << QList<int>{98, 99, 100};
        // Both ends are the largest int, so a loop that steps past the end before testing it would
        // overflow. The floor is kept although the thread ends at 100, just as a single number is.
        QTest::newRow("the largest floor, alone") << "2147483647-2147483647" << 100 << QList<int>{2147483647};
        QTest::newRow("a number past the last floor is asked for") << "2147483647" << 100 << QList<int>{2147483647};
    }
    void floorLists()
    {
        QFETCH(QString, text);
        QFETCH(int, lastFloor);
        QFETCH(QList<int>, floors);
        const std::vector<int> parsed = parseFloorList(text, lastFloor);
        QCOMPARE(QList<int>(parsed.begin(), parsed.end()), floors);
    }

    void floorListsThatDoNotRead()
    {
        // The part as typed, and what is accepted.
        QCOMPARE(errorOf([] { parseFloorList("12, abc", 100); }),
                 QStringLiteral("楼层“abc”读不懂，例如 100, 200, 520-522 或 每 100 楼"));
        // "每 N 楼" has to be the whole text; as one part of a comma list it is refused.
        QCOMPARE(errorOf([] { parseFloorList("100, 每 100 楼", 1000); }),
                 QStringLiteral("“每 100 楼”要单独填写，不能和楼层列表写在一起"));
        QCOMPARE(errorOf([] { parseFloorList("9-3", 100); }), QStringLiteral("楼层范围“9-3”读不懂：前一个楼层要不大于后一个"));
        QCOMPARE(errorOf([] { parseFloorList("每 0 楼", 100); }), QStringLiteral("“每 N 楼”的 N 要大于 0"));
        QVERIFY(errorOf([] { parseFloorList("  ", 100); }).startsWith(QStringLiteral("请填写楼层")));
        // Out of range is said, never read as another floor; blanks between digits are no number.
        QCOMPARE(errorOf([] { parseFloorList("99999999999", 100); }),
                 QStringLiteral("楼层“99999999999”超出范围(最大 2147483647)"));
        // Blanks are accepted around a dash or a comma, but "1 2" must not be joined into 12.
        QCOMPARE(errorOf([] { parseFloorList("1 2", 100); }), QStringLiteral("楼层“1 2”读不懂，例如 100, 200, 520-522 或 每 100 楼"));
        QCOMPARE(errorOf([] { parseFloorList("5-99999999999", 100); }),
                 QStringLiteral("楼层“5-99999999999”超出范围(最大 2147483647)"));
        // Lists are bounded by the floors there are, and by what a table can show.
        QCOMPARE(errorOf([] { parseFloorList("每 1 楼", 999999999); }),
                 QStringLiteral("“每 1 楼”会列出 100000 个以上的楼层，请把 N 写大一些"));
        // The last floor is as high as the range's end on purpose. With a lower one the range
        // would be cut first, as 98-2147483647 is above, and might never reach the limit of
        // 100000.
        QCOMPARE(errorOf([] { parseFloorList("1-999999999", 999999999); }),
                 QStringLiteral("楼层范围“1-999999999”太大，一次最多 100000 个楼层"));
    }

    void floorLookUpWithMissingAndSharedFloors()
    {
        // A blank name repeats the floor label before it: two replies hold 1楼.
        const ReplySnapshot snapshot = snapshotOf({{"楼主", "甲", "a", "2008-05-06 08:00:00"},
                                                   {"1楼", "乙", "b", "2008-05-06 08:01:00"},
                                                   {"1楼", "", "c", "2008-05-06 08:02:00"},
                                                   {"2楼", "丙", "d", "2008-05-06 08:03:00"}});
        // Hits follow the order of the request, not of the thread: two for floor 1, one without a
        // reply for the missing floor 5, then the opening post. That makes 4 hits for 3 floors.
        const std::vector<FloorHit> hits = lookUpFloors(snapshot, {1, 5, 0});
        QCOMPARE(hits.size(), size_t(4));
        QCOMPARE(hits[0].floor, 1);
        QCOMPARE(snapshot.content(*hits[0].reply), QStringLiteral("b"));
        QCOMPARE(snapshot.content(*hits[1].reply), QStringLiteral("c"));
        QCOMPARE(hits[2].floor, 5);
        QVERIFY(!hits[2].reply);
        QCOMPARE(snapshot.floorLabel(*hits[3].reply), QStringLiteral("楼主"));
        QCOMPARE(snapshot.dateText(*hits[3].reply), QStringLiteral("2008-05-06 08:00:00"));
        // The highest floor number, not a count of rows: four replies, but the last floor is 2.
        QCOMPARE(lastFloor(snapshot), 2);
    }

    void splitMix64MatchesItsReference()
    {
        // The published first outputs of SplitMix64 seeded with 0.
        SplitMix64 generator(0);
        // Each call moves the generator's state on, so the three comparisons must stay in this
        // order.
        QCOMPARE(generator.next(), 0xE220A8397B1DCDAFull);
        QCOMPARE(generator.next(), 0x6E789E6AA1B965F4ull);
        QCOMPARE(generator.next(), 0x06C45D188009454Full);
    }

    void draws_data()
    {
        QTest::addColumn<int>("candidates");
        QTest::addColumn<int>("k");
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<QList<int>>("drawn");
        // Computed apart from this code, by a ten-line Python script of the README's algorithm.
        QTest::newRow("3 of 10, seed 42") << 10 << 3 << quint64(42) << QList<int>{3, 2, 4};
        QTest::newRow("all of 10, seed 7") << 10 << 10 << quint64(7) << QList<int>{7, 0, 4, 6, 8, 5, 2, 1, 9, 3};
        QTest::newRow("3 of 5, seed 20261215") << 5 << 3 << quint64(20261215) << QList<int>{1, 0, 4};
        // Asking for 9 of 4 gives all 4, still in drawn order, rather than an error.
        QTest::newRow("k larger than the candidates") << 4 << 9 << quint64(1) << QList<int>{1, 2, 0, 3};
        QTest::newRow("no candidates") << 0 << 3 << quint64(1) << QList<int>{};
    }
    void draws()
    {
        QFETCH(int, candidates);
        QFETCH(int, k);
        QFETCH(quint64, seed);
        QFETCH(QList<int>, drawn);
        // The results are zero-based positions in the candidate list, in the order drawn and not
        // sorted, so they name the same people only while that list keeps its order.
        const std::vector<size_t> indices = drawIndices(size_t(candidates), size_t(k), seed);
        QList<int> got;
        for (size_t i : indices)
            got << int(i);
        QCOMPARE(got, drawn);
        QCOMPARE(QSet<int>(got.begin(), got.end()).size(), got.size()); // nobody twice
    }

    void drawCandidatesInTheirFixedOrder()
    {
        StatsFilter filter;
        filter.withoutOpeningPost = true;
        // User names by code point (李 U+674E, 王 U+738B, 张 U+5F20); the blank name is no candidate.
        QCOMPARE(userCandidates(contest(), filter), (QStringList{"张三", "李四", "王五"}));
        // Floor 4 belongs to the blank name and can still be drawn as a floor, though its user
        // cannot be drawn as a name.
        const std::vector<int> floors = floorCandidates(contest(), filter);
        QCOMPARE(QList<int>(floors.begin(), floors.end()), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    }

    void repliesPerDayInDayOrder()
    {
        const auto days = repliesPerDay(contest(), {});
        QStringList lines;
        for (const auto &[day, count] : days)
            lines << day.toString(Qt::ISODate) + u' ' + QString::number(count);
        // The four days add up to all 8 replies, so the blank name's reply on 2008-05-07 is
        // counted too.
        QCOMPARE(lines, (QStringList{"2008-05-06 3", "2008-05-07 2", "2008-05-08 2", "2008-05-09 1"}));
    }

    void filterDescriptions()
    {
        StatsFilter filter;
        QCOMPARE(filter.description(), QStringLiteral("无筛选"));
        filter.withoutOpeningPost = true;
        filter.from = QDate(2008, 5, 6);
        filter.minContentChars = 5;
        // The set conditions are joined in a fixed order, and a missing end date is written as an
        // ellipsis.
        QCOMPARE(filter.description(), QStringLiteral("不计楼主，2008-05-06 至 …，内容至少 5 个字"));
    }

    // The window's tables, as the window shows them.
    void tablesForTheWindow()
    {
        ReplySnapshot snapshot = contest();
        // The walk recorded the forum's floors: a blank-named reply before 4楼 (not in these rows) moved the
        // forum's numbering one on from there.
        attachForumFloors(snapshot, {{"4楼", {"", "匿名的回复内容", "2008-05-07 11:00:00"}, 5},
                                     {"5楼", {"王五", "  第五楼  ", "2008-05-08 12:00:00"}, 6}});
        // The floors asked for are the forum's. Nothing holds 4, because the row labelled 4楼 was
        // recorded as 5. The row labelled 5楼 was recorded as 6, and 李四's 6楼 has no recorded number
        // and keeps its label, so 6 gives two rows. The table's own label is added only where the
        // two differ.
        const StatsTable floors = floorTable(snapshot, "4-6");
        QStringList labels;
        for (const auto &row : floors.rows)
            labels << row[0].text + "|" + row[1].text;
        QCOMPARE(labels, (QStringList{"4楼|无此楼层", "5楼(表中 4楼)|(空)", "6楼(表中 5楼)|王五", "6楼|李四"}));

        const StatsTable ranking = rankingTable(snapshot, {});
        QCOMPARE(ranking.summary, QStringLiteral("共 8 条回复，4 位用户参与(含空用户名)"));
        QCOMPARE(ranking.rows.front()[1].text, QStringLiteral("张三"));
        // Each title needs a cell below it, so a column added to the rows must be added to the
        // titles too.
        QCOMPARE(ranking.titles.size(), qsizetype(ranking.rows.front().size()));

        const StatsTable drawn = drawTable(snapshot, {}, DrawKind::Users, 2, 42);
        QCOMPARE(drawn.rows.size(), size_t(2));
        // Only 3 candidates, against the 4 users in the ranking's summary: the blank name is
        // ranked but not drawn.
        QCOMPARE(drawn.summary, QStringLiteral("从 3 个候选用户名中抽出 2 个，种子 42，无筛选"));
    }

    // What a table is about: every row or a search's, of every thread or of one, and the charts' bars.
    void descriptionsAndCharts()
    {
        QCOMPARE(rowsDescription(6000, "", ""), QStringLiteral("全部 6000 条回复"));
        QCOMPARE(rowsDescription(3, "用户名包含“张”", "帖子“盖楼”"), QStringLiteral("帖子“盖楼”：用户名包含“张”的 3 条回复"));
        QCOMPARE(exportCaption("回复排行", "全部 8 条回复", "无筛选"), QStringLiteral("回复排行：全部 8 条回复，无筛选"));

        QCOMPARE(dateSpan(ReplySnapshot()), std::nullopt);
        // The latest date comes first and the middle row has none, so the span must be the
        // smallest and largest readable dates, not those of the first and last rows.
        const auto span = dateSpan(snapshotOf({{"1楼", "a", "x", "2008-05-09 14:00:00"},
                                              {"2楼", "b", "y", ""},
                                              {"3楼", "c", "z", "2008-05-06 08:00:00"}}));
        // QVERIFY leaves the test when the span is empty, so the dereferences below are not
        // reached then.
        QVERIFY(span);
        QCOMPARE(span->first, QDate(2008, 5, 6));
        QCOMPARE(span->second, QDate(2008, 5, 9));

        StatsFilter withoutOpening;
        withoutOpening.withoutOpeningPost = true;
        const ChartBars top = topUsersChart(contest(), withoutOpening);
        // Equal counts: the lower first floor first; the blank name is left out, and the note says so.
        QCOMPARE(top.labels, (QStringList{"李四", "王五", "张三"}));
        QCOMPARE(top.values, (std::vector<int>{2, 2, 2}));
        QCOMPARE(top.note, QStringLiteral("空用户名的 1 条回复不在图中。"));
        // The largest value is that of the highest bar, here 2, and 3 in the chart by day.
        QCOMPARE(top.largest, 2);
        const ChartBars days = dayChart(contest(), {});
        QCOMPARE(days.labels, (QStringList{"05-06", "05-07", "05-08", "05-09"}));
        QCOMPARE(days.values, (std::vector<int>{3, 2, 2, 1}));
        QCOMPARE(days.largest, 3);
    }

    void seeds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("zero") << "0" << true << quint64(0);
        // This is 2^64 - 1, the top of quint64, with blanks around it that are ignored. The next
        // row is one more and must be refused, not wrapped round to 0.
        QTest::newRow("the largest") << " 18446744073709551615 " << true << quint64(18446744073709551615ull);
        QTest::newRow("one past") << "18446744073709551616" << false << quint64(0);
        QTest::newRow("negative") << "-1" << false << quint64(0);
        QTest::newRow("words") << "abc" << false << quint64(0);
    }
    void seeds()
    {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(quint64, seed);
        // For text that does not read, the table's seed is only a filler and the message is
        // compared instead.
        if (reads)
            QCOMPARE(parseSeed(text), seed);
        else
            QCOMPARE(errorOf([&] { parseSeed(text); }), QStringLiteral("种子要是 0 到 18446744073709551615 之间的整数"));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestContestStats)
#include "test_conteststats.moc"
