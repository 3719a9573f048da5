// The draw anyone can check, from tables of replies without a forum: which replies take part under a rule,
// the winners by each method, and verify naming exactly what differs in published files.
#include "common/AppError.h"
#include "stats/PublicDraw.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace PublicDraw;

namespace {

// label, user, content, date
const QList<QStringList> contestThread = {
    {"楼主", "张三", "开帖：回复抽奖", "2026-12-01 09:00:00"},
    {"1楼", "李四", "沙发，来了", "2026-12-01 09:05:00"},
    {"2楼", "王五", "板凳", "2026-12-01 10:00:00"},
    {"3楼", "李四", "再来一条", "2026-12-02 11:00:00"},
    {"4楼", "赵六", "短", "2026-12-03 12:00:00"},
    {"5楼", "alice", "hello, \"world\"", "2026-12-04 13:00:00"},
    {"6楼", "小明", "改过的回复", "2026-12-05 14:00:00"},
    {"7楼", "小红", "截止后才来", "2026-12-25 08:00:00"},
};

// Each row must hold its four columns in the order label, user, content, date; a shorter row would
// be indexed past its end.
ReplySnapshot snapshotOf(const QList<QStringList> &rows)
{
    ReplySnapshot snapshot;
    for (const QStringList &row : rows)
        snapshot.append(row[0], row[1], row[2], row[3]);
    return snapshot;
}

// The starting rule of the tests: two winners, replies up to the evening of 24 December. Pool,
// method, start and minimum length stay at the defaults of Rule, which with contestThread give one
// line per user, the opening post and one-character replies included, so five candidates once 小明
// and 小红 are out.
Rule contestRule()
{
    Rule rule;
    rule.thread = "http://bbs.example.com/read/123";
    rule.until = "2026-12-24 20:00:00";
    rule.winners = 2;
    rule.publicValue = "2026-12-24 福彩3D 开奖号码";
    return rule;
}

// 小明's reply at floor 6 changed after the end time.
std::vector<ReplyEdit> lateEdit()
{
    // The rule ends at 20:00 and the edit was seen at 21:30, so the reply counts as changed too
    // late though it was posted on 5 December. Floor, user and stored text repeat the row of 小明 in
    // contestThread; keep them in step when that table changes.
    ReplyEdit edit;
    edit.thread = "http://bbs.example.com/read/123";
    edit.floorNo = 6;
    edit.position = 6;
    edit.user = "小明";
    edit.storedText = "改过的回复";
    edit.newText = "截止后改成了这样";
    edit.seen = "2026-12-24 21:30:00";
    return {edit};
}

// Shortens each line to name@floors so that expected lists stay readable: 李四 with replies on
// floors 1 and 3 becomes "李四@1 3". Dates and texts are left out, so comparisons made through it
// say nothing of them.
QStringList lineNames(const std::vector<Candidate> &lines)
{
    QStringList names;
    for (const Candidate &c : lines) {
        QStringList floors;
        for (const int f : c.floors)
            floors << QString::number(f);
        names << c.name + "@" + floors.join(' ');
    }
    return names;
}

} // namespace

class TestPublicDraw : public QObject
{
    Q_OBJECT

private slots:
    void theRuleReadsBackAndItsDigestIsItsText()
    {
        Rule rule = contestRule();
        rule.pool = Pool::UsersPerReply;
        rule.method = Method::ModZeroIsLast;
        rule.from = "2026-12-01 00:00:00";
        rule.minContentChars = 2;
        rule.withoutOpeningPost = true;
        const Rule again = parseRule(ruleText(rule));
        QCOMPARE(ruleText(again), ruleText(rule));
        // The digest is the SHA-256 of the UTF-8 text, so a change in how ruleText words or orders
        // its lines changes the digests of rules that mean the same as before.
        QCOMPARE(ruleDigest(rule), sha256Hex(ruleText(rule).toUtf8()));
        // Line ends as Windows' editors write them read the same.
        QCOMPARE(ruleText(parseRule(ruleText(rule).replace("\n", "\r\n"))), ruleText(rule));
        QVERIFY_THROWS_EXCEPTION(AppError, parseRule(ruleText(rule).replace("截止: 2026-12-24 20:00:00", "截止: 明天")));
        QVERIFY_THROWS_EXCEPTION(AppError, parseRule("随便写的规则\n"));
    }

    void whoTakesPart_data()
    {
        QTest::addColumn<Pool>("pool");
        QTest::addColumn<bool>("withoutOpeningPost");
        QTest::addColumn<int>("minChars");
        QTest::addColumn<QStringList>("lines");
        // Code-point order: Latin before Han, 小明 (U+5C0F) before 张三 (U+5F20).
        QTest::newRow("users once") << Pool::UsersOnce << false << 0
                                    << QStringList{"alice@5", "张三@0", "李四@1 3", "王五@2", "赵六@4"};
        // 赵六 with the single character 短 drops out, 王五 with exactly two stays, and 张三 goes because
        // that user's one post opens the thread.
        QTest::newRow("users once, without the opening post, at least 2 characters")
            << Pool::UsersOnce << true << 2 << QStringList{"alice@5", "李四@1 3", "王五@2"};
        // Tickets keep the order of the thread rather than being sorted by name, and 李四 holds two
        // of them, floors 1 and 3.
        QTest::newRow("a ticket per reply") << Pool::UsersPerReply << true << 0
                                            << QStringList{"李四@1", "王五@2", "李四@3", "赵六@4", "alice@5"};
        // With floors as candidates the label takes the place of the user name. Floors 6 and 7 are
        // missing because late replies are taken out under this pool too.
        QTest::newRow("floors") << Pool::Floors << false << 0
                                << QStringList{"楼主@0", "1楼@1", "2楼@2", "3楼@3", "4楼@4", "5楼@5"};
    }
    void whoTakesPart()
    {
        QFETCH(Pool, pool);
        QFETCH(bool, withoutOpeningPost);
        QFETCH(int, minChars);
        QFETCH(QStringList, lines);
        Rule rule = contestRule();
        rule.pool = pool;
        rule.withoutOpeningPost = withoutOpeningPost;
        rule.minContentChars = minChars;
        const CandidateList list = candidates(snapshotOf(contestThread), rule, lateEdit());
        QCOMPARE(lineNames(list.lines), lines);
        // Posted after the end time, and changed after it (with the text the forum shows now): listed, no part.
        QCOMPARE(list.late.size(), size_t(2));
        QCOMPARE(QStringList({list.late[0].user, list.late[0].why, list.late[0].text}),
                 QStringList({"小明", "截止后改动", "截止后改成了这样"}));
        QCOMPARE(QStringList({list.late[1].user, list.late[1].why}), QStringList({"小红", "截止后发布"}));
    }

    void theListIsCanonicalCsv()
    {
        Rule rule = contestRule();
        const QByteArray bytes = listCsv(candidates(snapshotOf(contestThread), rule, lateEdit()).lines);
        QCOMPARE(bytes.left(bytes.indexOf('\n') + 1), QByteArray("编号,候选,楼层,回复日期,回复内容\n"));
        // A field with a comma or quotes is put in quotes and its own quotes are doubled. The
        // full-width comma in the reply of 李四 below is an ordinary character and needs none.
        QVERIFY(bytes.contains("1,alice,5,2026-12-04 13:00:00,\"hello, \"\"world\"\"\"\n"));
        // 李四 replied on floors 1 and 3: the floors share one field, split by a space, while date
        // and text come from the first of them.
        QVERIFY(bytes.contains("3,李四,1 3,2026-12-01 09:05:00,沙发，来了\n"));
        QCOMPARE(lineNames(parseListCsv(bytes)), lineNames(candidates(snapshotOf(contestThread), rule, lateEdit()).lines));
    }

    void winnersByEachMethod_data()
    {
        QTest::addColumn<Method>("method");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("winners");
        // Five candidates (alice, 张三, 李四, 王五, 赵六); the number is the value's digits: 3258.46 → 325846.
        // 325846 mod 5 = 1 → the 2nd (张三); then mod 4 = 2 → the 3rd of those left (王五).
        QTest::newRow("mod + 1") << Method::ModPlusOne << "上证 3258.46" << QStringList{"张三", "王五"};
        // 325846 mod 5 = 1 → the 1st (alice); then mod 4 = 2 → the 2nd of those left (李四).
        QTest::newRow("mod, 0 is the last") << Method::ModZeroIsLast << "上证 3258.46" << QStringList{"alice", "李四"};
        // 325840 mod 5 = 0 → the last (赵六); then mod 4 = 0 → the last of those left (王五).
        QTest::newRow("mod, 0 is the last, remainder 0") << Method::ModZeroIsLast << "325840" << QStringList{"赵六", "王五"};
    }
    void winnersByEachMethod()
    {
        QFETCH(Method, method);
        QFETCH(QString, value);
        QFETCH(QStringList, winners);
        Rule rule = contestRule();
        rule.method = method;
        const CandidateList list = candidates(snapshotOf(contestThread), rule, lateEdit());
        QStringList drawn;
        // drawWinners returns places in list.lines counted from 0, in the order drawn, so the
        // names come out as first winner, second winner. The published numbers count from 1.
        for (const size_t line : drawWinners(list.lines, rule, value))
            drawn << list.lines[line].name;
        QCOMPARE(drawn, winners);
    }

    void ticketsDrawDifferentUsers()
    {
        // Ten winners are asked for, but the six tickets belong to five users. 李四 holds two, and
        // once one of them is drawn the other must not win again, so the draw ends at five names
        // without an error.
        Rule rule = contestRule();
        rule.pool = Pool::UsersPerReply;
        rule.winners = 10;
        const CandidateList list = candidates(snapshotOf(contestThread), rule, lateEdit());
        QStringList drawn;
        for (const size_t line : drawWinners(list.lines, rule, "7 3 9"))
            drawn << list.lines[line].name;
        drawn.sort();
        QCOMPARE(drawn, QStringList({"alice", "张三", "李四", "王五", "赵六"}));
    }

    void verifyNamesWhatDiffers_data()
    {
        QTest::addColumn<QString>("announcementFrom");
        QTest::addColumn<QString>("announcementTo");
        QTest::addColumn<QByteArray>("listFrom");
        QTest::addColumn<QByteArray>("listTo");
        QTest::addColumn<QStringList>("starts");
        QTest::newRow("as published") << "" << "" << QByteArray() << QByteArray() << QStringList();
        QTest::newRow("a line added") << "" << "" << QByteArray("5,赵六,4,2026-12-03 12:00:00,短\n")
                                      << QByteArray("5,赵六,4,2026-12-03 12:00:00,短\n6,小红,7,2026-12-25 08:00:00,截止后才来\n")
                                      << QStringList{"名单已改动：公示的名单是 5 条"};
        // The last line goes, so the numbers left still run from 1 to 4 and the numbering gives
        // nothing away; the change has to show against what the 公示 says of the list.
        QTest::newRow("a line removed") << "" << "" << QByteArray("5,赵六,4,2026-12-03 12:00:00,短\n") << QByteArray("")
                                        << QStringList{"名单已改动：公示的名单是 5 条"};
        // The list still has 5 lines here, so comparing counts would not be enough to find this
        // change.
        QTest::newRow("a line changed") << "" << "" << QByteArray("王五,2,") << QByteArray("王五,2 7,")
                                        << QStringList{"名单已改动：公示的名单是 5 条"};
        // One altered figure gives two findings: the rule no longer matches, and a third winner is
        // now due where the 公示 lists two.
        QTest::newRow("the rule changed") << "名额: 2\n" << "名额: 3\n" << QByteArray() << QByteArray()
                                          << QStringList{"规则已改动", "中奖不符：第 3 名"};
        QTest::newRow("the public value changed") << "公开号码: 135\n" << "公开号码: 136\n" << QByteArray() << QByteArray()
                                                  << QStringList{"种子不符"};
        QTest::newRow("a line cut, not renumbered") << "" << "" << QByteArray("2,张三,0,2026-12-01 09:00:00,开帖：回复抽奖\n")
                                                    << QByteArray("") << QStringList{"名单第 3 行的编号是 3，应是 2"};
        QTest::newRow("a line that does not read") << "" << "" << QByteArray("王五,2,") << QByteArray("王五;2,")
                                                   << QStringList{"名单第 5 行读不出（应有 5 列"};
        QTest::newRow("the header changed") << "" << "" << QByteArray("编号,候选") << QByteArray("序号,候选")
                                            << QStringList{"名单第 1 行应是"};
        QTest::newRow("a line of the 公示 cut") << "名单条数: 5\n" << "" << QByteArray() << QByteArray()
                                               << QStringList{"公示里没有“名单条数: …”这一行"};
        QTest::newRow("a winner's reply retold") << "| 2026-12-01 10:00:00 | 板凳\n" << "| 2026-12-01 10:00:00 | 沙发\n"
                                                 << QByteArray() << QByteArray() << QStringList{"公示第 8 行是“1. 第 4 条 王五"};
        QTest::newRow("a replied-late line of the 公示 cut") << "- 7楼 小红 2026-12-25 08:00:00 截止后发布：截止后才来\n" << ""
                                                            << QByteArray() << QByteArray()
                                                            << QStringList{"公示的“不参与”写着 2 条，列出的是 1 条"};
    }
    void verifyNamesWhatDiffers()
    {
        QFETCH(QString, announcementFrom);
        QFETCH(QString, announcementTo);
        QFETCH(QByteArray, listFrom);
        QFETCH(QByteArray, listTo);
        QFETCH(QStringList, starts);
        // Each data row alters its own fresh publication. Several rows quote its exact text, such
        // as the public value 135 or 王五 as first winner, so a change to the inputs here or to the
        // wording of announcementText means changing those rows too.
        const Result result = publish(snapshotOf(contestThread), contestRule(), lateEdit(), "135");
        QString announcement = announcementText(result);
        QByteArray list = result.listBytes;
        if (!announcementFrom.isEmpty()) {
            // Without this check a search text that is no longer in the 公示 would replace nothing,
            // and the row would test unaltered files.
            QVERIFY(announcement.contains(announcementFrom));
            announcement.replace(announcementFrom, announcementTo);
        }
        if (!listFrom.isEmpty()) {
            QVERIFY(list.contains(listFrom));
            list.replace(listFrom, listTo);
        }
        const QStringList differences = verify(announcement, list);
        // Each expected start must open at least one of the differences found; further differences
        // are allowed, as one change can upset several checks.
        for (const QString &start : starts) {
            QVERIFY2(std::any_of(differences.begin(), differences.end(), [&](const QString &d) { return d.startsWith(start); }),
                     qPrintable(start + " not in: " + differences.join(" / ")));
        }
        // With nothing expected the loop above checks nothing, so untouched files need a
        // comparison of their own.
        if (starts.isEmpty())
            QCOMPARE(differences, QStringList());
    }

    // A rule that admits nobody, or that cannot admit anybody, is refused before anything is drawn or written.
    void aRuleThatAdmitsNobodyIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QString>("message");
        QTest::newRow("the end before the first reply") << "" << "2026-11-30 00:00:00" << "下没有候选";
        QTest::newRow("the start after the end") << "2026-12-25 00:00:00" << "2026-12-24 20:00:00" << "开始时间要早于截止时间";
    }
    void aRuleThatAdmitsNobodyIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, until);
        QFETCH(QString, message);
        Rule rule = contestRule();
        rule.from = from;
        rule.until = until;
        try {
            publish(snapshotOf(contestThread), rule, lateEdit(), "135");
            QFAIL("published");
        } catch (const AppError &error) {
            QCOMPARE(error.kind(), ErrorKind::Usage);
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        // Reversed times can be told from the rule alone, so writeRuleFiles has to refuse them
        // too. An end time that is merely too early shows up once there are replies to compare it
        // with.
        if (from.isEmpty())
            return;
        // Such a rule is not even written.
        const QTemporaryDir folder;
        QVERIFY_THROWS_EXCEPTION(AppError, writeRuleFiles(rule, folder.path()));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }

    void verifyNamesASwappedWinner()
    {
        const Result result = publish(snapshotOf(contestThread), contestRule(), lateEdit(), "135");
        QString announcement = announcementText(result);
        const Candidate &first = result.list.lines[result.winners[0]];
        // Any line but the true winner's will do. With 135 the first winner is 王五, winners[0] is
        // 3, so other is 0 and the altered line reads "1. 第 1 条 alice |".
        const size_t other = result.winners[0] == 0 ? 1 : 0;
        const QString shown = QStringLiteral("1. 第 %1 条 %2 |").arg(result.winners[0] + 1).arg(first.name);
        QVERIFY(announcement.contains(shown));
        announcement.replace(shown, QStringLiteral("1. 第 %1 条 %2 |").arg(other + 1).arg(result.list.lines[other].name));
        QCOMPARE(verify(announcement, result.listBytes),
                 QStringList{QStringLiteral("中奖不符：第 1 名公示为 第 %1 条 %2，按名单、规则和公开号码应为 第 %3 条 %4")
                                 .arg(other + 1)
                                 .arg(result.list.lines[other].name)
                                 .arg(result.winners[0] + 1)
                                 .arg(first.name)});
    }

    void verifyAgainstTheRepliesNowNamesLinesGoneAndChanged()
    {
        // Published without the edit, 小明 is still a candidate, so the list has six lines: alice,
        // 小明, 张三, 李四, 王五, 赵六. The numbers 2, 3 and 5 expected below are places in this list.
        const Result result = publish(snapshotOf(contestThread), contestRule(), {}, "135");
        QList<QStringList> now = contestThread;
        now.removeAt(2);                 // 王五's reply deleted on the forum
        now[0][2] = "开帖：规则改了";    // the opening post's text changed, before the end time
        // The recount knows the late edit, which takes 小明 out. 李四 keeps floors 1 and 3 although
        // the row between them is gone, because floors come from the labels and not from the place
        // in the table; otherwise that line would be reported as well.
        const CandidateList recomputed = candidates(snapshotOf(now), contestRule(), lateEdit());
        const QStringList differences = verify(announcementText(result), result.listBytes, &recomputed);
        QCOMPARE(differences,
                 QStringList({"第 2 条 小明：截止后改动，不参与（现在是：截止后改成了这样）",
                              "第 3 条 张三 已变：楼层 0 → 0，回复“开帖：回复抽奖” → “开帖：规则改了”",
                              "第 5 条 王五：论坛上已没有这条"}));
    }
};

QTEST_GUILESS_MAIN(TestPublicDraw)
#include "test_publicdraw.moc"
