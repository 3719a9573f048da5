// The statistics window through the main window, on Qt's offscreen platform.
#include "support/ViewColumn.h"
#include "support/WindowFixture.h"

#include "app/BarChart.h"
#include <QTabWidget>

#include "app/DrawRuleDialog.h"
#include "app/StatsWindow.h"
#include "support/CsvRowsReadBack.h"
#include "support/DemoForumProcess.h"
#include "common/Gbk.h"
#include "store/ADOConnection.h"
#include "store/WalkStore.h"
#include "support/DemoReplies.h"
#include "support/DateBoxFit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QProcess>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <map>

// Works the statistics window as a user would: init() shows a main window over six known replies,
// a test opens the statistics with open(), sets fields, clicks buttons and reads the tables and
// labels. Widgets are found by object name, so those names are part of what the tests rely on.
// Tests of both faces run the command line program on the same database file and compare its
// output with the window's; the two over a walked thread replace init()'s fixture by one on their
// own database.
class TestStatsWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;

    // Triggers the main window's action and then looks for the window among the form's children.
    // Gives null when there is none, or when it does not reach the screen in time; waiting for
    // exposure matters to tests that depend on sizes and painting.
    StatsWindow *open()
    {
        w->form->findChild<QAction *>("StatsAction")->trigger();
        auto *stats = w->form->findChild<StatsWindow *>("StatsWindow");
        if (stats && !QTest::qWaitForWindowExposed(stats))
            return nullptr;
        return stats;
    }
    // Many more replies, so that a computation or an export lets waiting events through several times.
    void addReplies(int upTo)
    {
        // Counting starts at 6 because init() has stored floors 0 to 5, and it ends with upTo
        // itself, so the table then holds upTo + 1 rows. The names run from u0 to u499, which
        // makes 500 further users once upTo is large enough.
        w->db.exec({QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 6 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                   "INSERT INTO data SELECT x || '楼', 'u' || (x % 500), '第' || x || "
                                   "'楼的回复，写得长一些，好让导出多写几个字，多写几行', '2008-05-06 08:00:00' FROM c")
                        .arg(upTo)});
        // The rows went in beside the window's open query, which is opened anew so that it holds
        // them.
        w->query.close();
        w->query.open();
    }
    // The button is looked for within the page of the given tab, not in the whole window. As used
    // below, tab 0 is the ranking and tab 1 the floors, format 0 a web page and format 1 a CSV
    // file.
    static QPushButton *exportButton(StatsWindow *stats, int tab, int format)
    {
        return stats->findChild<QTabWidget *>("StatsTabs")->widget(tab)->findChild<QPushButton *>(
            QStringLiteral("Export%1").arg(format));
    }

private slots:
    // Runs before each test function and data row. The query is waited for because the statistics
    // describe the rows it has open.
    void init()
    {
        w = std::make_unique<WindowFixture>();
        struct Reply { const char *floor, *user, *content, *date; };
        // 张三 has three replies, 张三丰 two and 李四 one. One name is the beginning of another, so
        // matching by part of a name and by the whole name give different results, and 张三 wrote
        // the opening post, so leaving it out changes the ranking.
        const Reply replies[] = {{"楼主", "张三", "开帖了，大家来盖楼", "2008-05-06 08:00:00"},
                                 {"1楼", "李四", "沙发", "2008-05-06 08:01:00"},
                                 {"2楼", "张三丰", "板凳", "2008-05-06 09:00:00"},
                                 {"3楼", "张三", "顶", "2008-05-07 10:00:00"},
                                 {"4楼", "张三丰", "再顶", "2008-05-07 11:00:00"},
                                 {"5楼", "张三", "第五楼", "2008-05-08 12:00:00"}};
        for (const Reply &r : replies)
            w->db.addReply(r.floor, r.user, r.content, r.date);
        QVERIFY(w->showAndActivate());
        QTRY_VERIFY(w->query.active());
    }
    // The statistics window is a child of the form and goes with it.
    void cleanup() { w.reset(); }

    // After a fill the columns are as wide as their content (floors of five digits), and the top-ten chart
    // names every user on its axis, the blank name left out with a note under the chart.
    void columnsFitTheirContentAndTheChartNamesEveryUser()
    {
        addReplies(12000);
        // The reply with a blank user name is added after the bulk rows, so the query has to be
        // opened a second time.
        w->db.addReply("12001楼", "", "无名", "2008-05-09 08:00:00");
        w->query.close();
        w->query.open();
        StatsWindow *stats = open();
        QVERIFY(stats);
        stats->findChild<QLineEdit *>("FloorInput")->setText("10000-10002");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        auto *floors = stats->findChild<QTableView *>("FloorTable");
        QTRY_COMPARE(floors->model()->rowCount(), 3);
        const QString label = floors->model()->index(0, 0).data().toString();
        QCOMPARE(label, QStringLiteral("10000楼"));
        // Floor labels of five digits, such as 10000楼, need more room than those of the first few
        // floors; the column has to follow what the fill brought.
        QVERIFY(floors->columnWidth(0) >= floors->fontMetrics().horizontalAdvance(label));
        QVERIFY(floors->columnWidth(2) > 220); // the long texts widen their column past the width it is given
        QVERIFY(stats->findChild<QLabel *>("SeedHint")->text().contains("0 到 18446744073709551615 之间的整数"));

        auto *top = stats->findChild<BarChart *>("TopChart");
        QVERIFY(top);
        const QStringList names = top->categories();
        QCOMPARE(names.size(), 10);
        QVERIFY(!names.contains("(空)"));
        QCOMPARE(stats->findChild<QLabel *>("TopChartNote")->text(), QStringLiteral("空用户名的 1 条回复不在图中。"));

        // At the window's default size every name is drawn on the axis, whole.
        stats->findChild<QTabWidget *>("StatsTabs")->setCurrentIndex(3);
        // The names are drawn when the chart is painted, which needs its tab in front and a turn
        // of the event loop; only then does drawnWhole() tell what fitted.
        QTest::qWait(50);
        const QStringList drawn = top->drawnWhole();
        for (const QString &name : names)
            QVERIFY2(drawn.contains(name), qPrintable(name + " not drawn whole; drawn: " + drawn.join(", ")));
    }

    // The date boxes hold the widest date whole in their own font, in a window made as narrow as it goes.
    void theDateBoxesShowTheWholeDate_data()
    {
        QTest::addColumn<QString>("style");
        // The rows come from the styles this Qt installation offers, so their number differs
        // between machines. Frames and buttons differ by style, and with them the room left for
        // the date.
        for (const QString &style : QStyleFactory::keys())
            QTest::newRow(qPrintable(style)) << style;
    }
    void theDateBoxesShowTheWholeDate()
    {
        QFETCH(QString, style);
        // The helper returns a description of what is cut off, or an empty string when the date
        // fits, so a failure says what went wrong.
        const QString fault = dateBoxCutsItsDate(style);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void openedOverTheWholeTable()
    {
        StatsWindow *stats = open();
        QVERIFY(stats);
        QCOMPARE(stats->windowTitle(), QStringLiteral("参与统计 - 全部 6 条回复"));
        QCOMPARE(stats->findChild<QLabel *>("StatsSummary")->text(), QStringLiteral("共 6 条回复，3 位用户参与"));
    }

    void afterASearchTheRankingExportsAsAWebPage()
    {
        // Index 1 searches by user name. Five of the six replies are by names containing 张, only
        // 李四's drops out, and the statistics opened next have to cover these five rows.
        w->child<QComboBox>("ComboBox1")->setCurrentIndex(1);
        w->child<QLineEdit>("Edit9")->setText("张");
        QTest::mouseClick(w->child<QPushButton>("BitBtn5"), Qt::LeftButton);
        QTRY_COMPARE(w->query.recordCount(), 5);
        StatsWindow *stats = open();
        QCOMPARE(stats->windowTitle(), QStringLiteral("参与统计 - 用户名包含“张”的 5 条回复"));
        auto *ranking = stats->findChild<QTableView *>("RankTable");
        QCOMPARE(viewColumn(ranking, 1), (QStringList{"张三", "张三丰"}));
        QCOMPARE(viewColumn(ranking, 2), (QStringList{"3", "2"}));
        // Column 3 holds the user's first floor: 0 for 张三, who opened the thread, and 2 for 张三丰.
        QCOMPARE(viewColumn(ranking, 3), (QStringList{"0", "2"}));
        QCOMPARE(viewColumn(ranking, 5).first(), QStringLiteral("2008-05-06 08:00:00"));

        stats->findChild<QCheckBox *>("WithoutOpeningPost")->setChecked(true);
        // Without the opening post both users have two replies, 张三 on floors 3 and 5, 张三丰 on 2 and
        // 4. Equal counts share rank 1, and the earlier first floor puts 张三丰 on top.
        QCOMPARE(viewColumn(ranking, 0), (QStringList{"1", "1"}));
        QCOMPARE(viewColumn(ranking, 1), (QStringList{"张三丰", "张三"}));

        const QString path = w->db.folder() + "/rank.htm";
        // The answer is queued before the click, because the export asks for its file name while
        // the click is still being handled.
        w->prompts.saveAnswers.push_back(path);
        QTest::mouseClick(exportButton(stats, 0, 0), Qt::LeftButton);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The web page is written in GBK, so it is decoded before Chinese text is looked for.
        const QString html = Gbk::decode(file.readAll());
        // The caption names both the search and the rule that leaves out the opening post, so the
        // page tells by itself what was counted.
        QVERIFY(html.contains(QStringLiteral("<CAPTION>回复排行：用户名包含“张”的 5 条回复，不计楼主</CAPTION>")));
        QVERIFY(html.contains(QStringLiteral(">张三丰</FONT></TD>")));
        QVERIFY(html.contains(QStringLiteral(">名次</FONT></TD>")));
        QCOMPARE(stats->findChild<QLabel *>("StatsMessage")->text(), QStringLiteral("导出成功: ") + path);
    }

    void theCommandLineDrawsWhatTheWindowDraws_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("kindOption");
        QTest::newRow("user names") << 0 << QString();
        QTest::newRow("floors") << 1 << QStringLiteral("--floors");
    }
    // Sets the same draw in both faces, seven winners from one seed without the opening post, and
    // compares the window's table with the lines the program prints, for user names and for
    // floors.
    void theCommandLineDrawsWhatTheWindowDraws()
    {
        QFETCH(int, kind);
        QFETCH(QString, kindOption);
        addReplies(900);
        StatsWindow *stats = open();
        stats->findChild<QCheckBox *>("WithoutOpeningPost")->setChecked(true);
        stats->findChild<QComboBox *>("DrawKind")->setCurrentIndex(kind);
        stats->findChild<QSpinBox *>("DrawCount")->setValue(7);
        // The seed is greater than 9223372036854775807, the largest signed 64-bit number, so it
        // comes through only if both faces treat it as unsigned over its whole way.
        stats->findChild<QLineEdit *>("SeedInput")->setText("18446744073709551557");
        QTest::mouseClick(stats->findChild<QPushButton *>("DrawButton"), Qt::LeftButton);
        auto *drawn = stats->findChild<QTableView *>("DrawTable");
        QStringList shown;
        // Joined with a plain comma to match a CSV line; that works because the names and floors
        // here hold no comma or quote that would need quoting.
        for (int r = 0; r < drawn->model()->rowCount(); ++r)
            shown << viewColumn(drawn, 0).at(r) + "," + viewColumn(drawn, 1).at(r);
        QCOMPARE(shown.size(), 7);

        QProcess cli;
        QStringList arguments{"draw", "--seed", "18446744073709551557", "-k", "7", "--without-opening-post", "--csv",
                              "--db", w->db.path()};
        if (!kindOption.isEmpty())
            arguments << kindOption;
        cli.start(QStringLiteral(VANTOREL_CLI_PROGRAM), arguments);
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        // The output opens with a byte order mark and ends its lines with CR LF; both go before
        // the comparison, along with the empty piece after the last line.
        QStringList printed = QString::fromUtf8(cli.readAllStandardOutput()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
        printed.removeFirst(); // the titles
        QCOMPARE(printed, shown);
        // What the window shows in DrawInfo the program writes to standard error, which keeps
        // standard output to the table alone.
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(w->form->findChild<StatsWindow *>("StatsWindow")->findChild<QLabel *>("DrawInfo")->text()));
    }

    void floorsDrawAndChart()
    {
        StatsWindow *stats = open();
        stats->findChild<QLineEdit *>("FloorInput")->setText("0, 2-3, 9");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        auto *floors = stats->findChild<QTableView *>("FloorTable");
        QCOMPARE(viewColumn(floors, 0), (QStringList{"楼主", "2楼", "3楼", "9楼"}));
        // A floor that does not exist keeps its row and says so: asking for 0, 2-3 and 9 gives
        // four rows though the thread ends at floor 5.
        QCOMPARE(viewColumn(floors, 1), (QStringList{"张三", "张三丰", "张三", "无此楼层"}));

        // Candidates 张三, 张三丰, 李四 by code point; seed 42 draws them in this order (checked by a short
        // Python script of the README's algorithm), and the same seed always does.
        stats->findChild<QLineEdit *>("SeedInput")->setText("42");
        stats->findChild<QComboBox *>("DrawKind")->setCurrentIndex(0);
        QTest::mouseClick(stats->findChild<QPushButton *>("DrawButton"), Qt::LeftButton);
        auto *drawn = stats->findChild<QTableView *>("DrawTable");
        const QStringList first = viewColumn(drawn, 1);
        QCOMPARE(first, (QStringList{"张三丰", "李四", "张三"}));
        // Drawing again with the seed untouched has to repeat the result, not go on from where the
        // first draw left off.
        QTest::mouseClick(stats->findChild<QPushButton *>("DrawButton"), Qt::LeftButton);
        QCOMPARE(viewColumn(drawn, 1), first);
        QVERIFY(stats->findChild<QLabel *>("DrawInfo")->text().contains(QStringLiteral("种子 42")));

        const QString png = w->db.folder() + "/chart.png";
        w->prompts.saveAnswers.push_back(png);
        QTest::mouseClick(stats->findChild<QPushButton *>("SaveChartButton"), Qt::LeftButton);
        QFile picture(png);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        // These are the eight bytes a PNG file begins with; the picture itself is not compared.
        QVERIFY(picture.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
    }

    void clicksDuringAnExportAreRefusedAndTheFileHoldsTheTableWritten()
    {
        // The table is made this large so that the export lasts long enough to let waiting events
        // through.
        addReplies(95000);
        StatsWindow *stats = open();
        auto *input = stats->findChild<QLineEdit *>("FloorInput");
        input->setText("1-90000");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        auto *floors = stats->findChild<QTableView *>("FloorTable");
        QCOMPARE(floors->model()->rowCount(), 90000);
        const QString path = w->db.folder() + "/floors.csv";
        w->prompts.saveAnswers.push_back(path);
        bool clicked = false;
        // While the file is written, a floor look-up and a draw are clicked: both would replace the table.
        QTimer::singleShot(0, stats, [&] {
            clicked = true;
            input->setText("5");
            QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
            QTest::mouseClick(stats->findChild<QPushButton *>("DrawButton"), Qt::LeftButton);
        });
        QTest::mouseClick(exportButton(stats, 1, 1), Qt::LeftButton);
        // If the export had let no event through, the checks below would prove nothing, so the
        // clicks are first shown to have happened.
        QVERIFY(clicked);
        // The refused look-up would have left one row for floor 5, and the refused draw would have
        // filled a table that is still empty.
        QCOMPARE(floors->model()->rowCount(), 90000);
        QCOMPARE(stats->findChild<QTableView *>("DrawTable")->model()->rowCount(), 0);
        QProcess reader;
        // An independent CSV reader checks the file: utf-8-sig takes off the byte order mark, and
        // newline='' leaves line ends to the csv module. The title line and 90000 floors make
        // 90001 rows, from 1楼 to 90000楼.
        reader.start("/usr/bin/python3", {"-c", "import csv, sys\n"
                                                "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
                                                "print(len(rows), rows[1][0], rows[-1][0])",
                                          path});
        QVERIFY(reader.waitForFinished(60000));
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("90001 1楼 90000楼"));
    }

    void startingAWalkWhileTheStatisticsRankIsRefused()
    {
        addReplies(200000);
        StatsWindow *stats = open();
        // "开始统计" as if the page count were read, toward a forum that is not there: a walk would report it.
        w->child<QLineEdit>("Edit5")->setText("http://127.0.0.1:1/read/1");
        // The button is disabled until a page count has been read, and a click on a disabled
        // button does nothing; enabling it lets the click reach the check for a running operation.
        w->child<QPushButton>("BitBtn2")->setEnabled(true);
        bool clicked = false;
        QTimer::singleShot(0, stats, [&] {
            clicked = true;
            QTest::mouseClick(w->child<QPushButton>("BitBtn2"), Qt::LeftButton);
        });
        // Ticking the box ranks all rows again before setChecked() returns, and the timer's click
        // falls into that time.
        stats->findChild<QCheckBox *>("WithoutOpeningPost")->setChecked(true);
        QVERIFY(clicked);
        QCOMPARE(w->prompts.texts("error"), QStringList());
        QVERIFY(!w->logLines().contains("正在统计第1页"));
        // The table holds floors 0 to 200000, 200001 rows; without the opening post 200000 remain.
        // The users are u0 to u499 and init()'s three, 张三 still counting through his other
        // replies.
        QCOMPARE(stats->findChild<QLabel *>("StatsSummary")->text(), QStringLiteral("共 200000 条回复，503 位用户参与"));
        // The mark of a running operation has to be taken back at the end, or later clicks would
        // go on being refused.
        QVERIFY(!w->form->operationRunning());
    }

    // One contest rule for both faces: over a walked thread with a stored deadline (replies posted after it, a
    // reply changed after it) the window's ranking, floors and draw equal the command line's, whole tables,
    // and the ranking is what the rule says.
    void bothFacesCountAlike_data()
    {
        // The three columns are the three parts of the rule; a minChars of 0 sets no minimum. The
        // rows switch the parts singly and in pairs, so that a part one face leaves out shows up
        // as a difference.
        QTest::addColumn<bool>("deadlineCounts");
        QTest::addColumn<bool>("withoutOpening");
        QTest::addColumn<int>("minChars");
        QTest::newRow("the deadline in force") << true << false << 0;
        QTest::newRow("the deadline turned off") << false << false << 0;
        QTest::newRow("the deadline and 不计楼主") << true << true << 0;
        QTest::newRow("the deadline and 内容至少 5 个字") << true << false << 5;
        QTest::newRow("no deadline, 不计楼主, 内容至少 5 个字") << false << true << 5;
    }
    void bothFacesCountAlike()
    {
        QFETCH(bool, deadlineCounts);
        QFETCH(bool, withoutOpening);
        QFETCH(int, minChars);
        // Shared because the test goes on using the database's path and folder after handing it to
        // the fixture.
        auto db = std::make_shared<TempDatabase>();
        DemoForumProcess forum({"--total-replies", "40"});
        // Runs the command line program to its end and returns its exit code; standard output is
        // passed on only when the caller gives a place for it.
        auto cli = [](const QStringList &arguments, QString *out = nullptr) {
            QProcess process;
            process.start(QStringLiteral(VANTOREL_CLI_PROGRAM), arguments);
            process.waitForFinished(60000);
            if (out)
                *out = QString::fromUtf8(process.readAllStandardOutput());
            return process.exitCode();
        };
        // Floor 7 short; the deadline 08:35:00 (floors 36-39 come after it); floor 33 changed after it.
        forum.control("edit?floor=7&text=" + QUrl::toPercentEncoding("短"));
        // The first walk stores the thread with floor 7 already short. The order of the steps
        // matters: the deadline is set next, then floor 33 is changed, and only the second walk
        // finds that change, after the deadline is in the table.
        QCOMPARE(cli({"walk", forum.threadAddress(), "--db", db->path()}), 0);
        const QString thread = threadKeyOfAddress(forum.threadAddress());
        {
            // The block closes this connection before the second walk opens the same file from
            // another process.
            ADOConnection connection(QStringLiteral("Deadline"));
            connection.setDatabaseFile(db->path());
            WalkStore(connection).setDeadline(thread, "2008-05-06 08:35:00");
        }
        forum.control("edit?floor=33&text=" + QUrl::toPercentEncoding("截止后改的"));
        QCOMPARE(cli({"walk", forum.threadAddress(), "--db", db->path()}), 0);

        w = std::make_unique<WindowFixture>(db);
        QVERIFY(w->showAndActivate());
        auto *selector = w->form->findChild<QComboBox *>("ThreadSelector");
        selector->setCurrentIndex(1);
        // QComboBox sends activated() only for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand to make the window show the chosen thread.
        emit selector->activated(1);
        QTRY_COMPARE(w->query.recordCount(), 40);
        StatsWindow *stats = open();
        QVERIFY(stats);
        stats->findChild<QCheckBox *>("AfterDeadlineLeftOut")->setChecked(deadlineCounts);
        stats->findChild<QCheckBox *>("WithoutOpeningPost")->setChecked(withoutOpening);
        stats->findChild<QSpinBox *>("MinChars")->setValue(minChars);
        // Taken from the floors the rule treats differently: the opening post, the short reply,
        // the one changed late, and 35 to 37 on both sides of the deadline.
        stats->findChild<QLineEdit *>("FloorInput")->setText("0, 7, 33, 35-37");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        stats->findChild<QLineEdit *>("SeedInput")->setText("42");
        stats->findChild<QSpinBox *>("DrawCount")->setValue(4);
        QTest::mouseClick(stats->findChild<QPushButton *>("DrawButton"), Qt::LeftButton);
        QCOMPARE(w->prompts.texts("error"), QStringList());

        // The same choices as options. The stored deadline holds on the command line unless
        // --no-deadline is given, whereas the window has a box to tick, hence the reversed
        // condition.
        const QStringList filterOptions = QStringList{"--thread", forum.threadAddress(), "--db", db->path(), "--csv"}
            + (deadlineCounts ? QStringList() : QStringList{"--no-deadline"})
            + (withoutOpening ? QStringList{"--without-opening-post"} : QStringList())
            + QStringList{"--min-chars", QString::number(minChars)};
        // A table as the window shows it and as the command line prints it, read with Python's csv module.
        auto windowTable = [&](const char *name) {
            auto *view = stats->findChild<QTableView *>(name);
            QStringList rows;
            for (int r = 0; r < view->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < view->model()->columnCount(); ++c)
                    cells << view->model()->index(r, c).data().toString();
                rows << cells.join(u'|');
            }
            return rows;
        };
        // The printed table goes through a file to be read back as rows of the same form as
        // windowTable() gives. A failed run yields the single row (failed), which matches no table
        // and so shows up in the comparison.
        auto lineTable = [&](const QStringList &arguments) {
            QString out;
            if (cli(arguments + filterOptions, &out) != 0)
                return QStringList{"(failed)"};
            const QString file = db->folder() + "/table.csv";
            QFile written(file);
            written.open(QIODevice::WriteOnly);
            written.write(out.toUtf8());
            written.close();
            return csvRowsReadBack(file);
        };
        const QStringList ranking = windowTable("RankTable");
        QCOMPARE(lineTable({"rank"}), ranking);
        QCOMPARE(lineTable({"floors", "0, 7, 33, 35-37"}), windowTable("FloorTable"));
        QCOMPARE(lineTable({"draw", "--seed", "42", "-k", "4"}), windowTable("DrawTable"));

        // What the rule says: the demo's users take turns by floor; the rule leaves floors out.
        std::map<QString, std::pair<int, int>> counts; // user → replies, first floor
        for (int floor = 0; floor <= 39; ++floor) {
            // With the deadline, floors 36 to 39 and the changed floor 33 drop out. Floor 7 holds
            // one character and fails a minimum of 5, while floor 33's new text has exactly 5 and
            // passes, so it counts in the row without the deadline.
            if ((deadlineCounts && (floor >= 36 || floor == 33)) || (withoutOpening && floor == 0)
                || (minChars > 1 && floor == 7))
                continue;
            // The floors come in rising order and try_emplace() leaves an existing entry alone, so
            // the first floor noted for a user is the lowest one; later floors only raise the
            // count.
            auto &[replies, first] = counts.try_emplace(demoUsers.at(floor % demoUsers.size()), 0, floor).first->second;
            ++replies;
        }
        std::vector<std::pair<QString, std::pair<int, int>>> order(counts.begin(), counts.end());
        // More replies come first, and equal counts go by the earlier first floor. Two users
        // cannot share a first floor, so the order is fully settled.
        std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
            return a.second.first != b.second.first ? a.second.first > b.second.first : a.second.second < b.second.second;
        });
        QStringList due;
        for (const auto &[user, tally] : order)
            due << user + "|" + QString::number(tally.first);
        QStringList shown;
        for (const QString &row : ranking)
            shown << row.section(u'|', 1, 2);
        QCOMPARE(shown, due);
    }

    // The checkable draw from the window: the rule, the result and the check, through the same core steps as
    // the command line, whose files they equal byte for byte.
    void theWindowsCheckableDrawEqualsTheCommandLines()
    {
        auto db = std::make_shared<TempDatabase>();
        DemoForumProcess forum({"--total-replies", "40"});
        auto cli = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral(VANTOREL_CLI_PROGRAM), arguments);
            process.waitForFinished(60000);
            return process.exitCode();
        };
        QCOMPARE(cli({"walk", forum.threadAddress(), "--db", db->path()}), 0);
        w = std::make_unique<WindowFixture>(db);
        QVERIFY(w->showAndActivate());
        StatsWindow *stats = open();
        QVERIFY(stats);
        const QString windowFolder = db->folder() + "/窗口", lineFolder = db->folder() + "/命令行";

        // 公布规则…: proposed from the window's choices, for the thread walked.
        w->prompts.ruleAnswer = [](PublicDraw::Rule rule) {
            rule.until = "2008-05-06 08:35:59";
            rule.publicValue = "2008-05-06 福彩3D 开奖号码";
            return std::optional<PublicDraw::Rule>(rule);
        };
        w->prompts.folderAnswers = {windowFolder};
        QVERIFY(QDir().mkpath(windowFolder));
        stats->findChild<QSpinBox *>("DrawCount")->setValue(3);
        QTest::mouseClick(stats->findChild<QPushButton *>("AnnounceRuleButton"), Qt::LeftButton);
        // The proposed thread is the address without its last five characters, the length of
        // .html.
        QCOMPARE(w->prompts.ruleThreads, QStringList{forum.threadAddress().chopped(5)});
        QCOMPARE(cli({"draw-rule", forum.threadAddress(), "--until", "2008-05-06 08:35:59", "--value",
                      "2008-05-06 福彩3D 开奖号码", "-k", "3", "--out", lineFolder}),
                 0);
        const auto bytes = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
        };
        // Compared as raw bytes, so encoding and line ends have to agree as well as the words.
        QCOMPARE(bytes(windowFolder + "/规则.txt"), bytes(lineFolder + "/规则.txt"));
        QVERIFY(w->prompts.texts("information").last().startsWith("规则摘要（SHA-256）："));

        // 公示…: the same rule, rows and value give the same files.
        w->prompts.openAnswers = {windowFolder + "/规则.txt"};
        // Publishing asks for the rule file, the public value and a folder; the three answers are
        // queued before the click.
        w->prompts.textAnswers = {"583"};
        w->prompts.folderAnswers = {windowFolder};
        QTest::mouseClick(stats->findChild<QPushButton *>("PublishResultButton"), Qt::LeftButton);
        QCOMPARE(cli({"draw", "--rule", windowFolder + "/规则.txt", "--value", "583", "--db", db->path(), "--out",
                      lineFolder}),
                 0);
        for (const char *name : {"公示.txt", "公示-BBCode.txt", "名单.csv"})
            QVERIFY2(bytes(windowFolder + "/" + name) == bytes(lineFolder + "/" + name), name);
        // The draw's table shows the winners the 公示 names.
        auto *drawn = stats->findChild<QTableView *>("DrawTable");
        QStringList shown;
        // Puts each row of the draw table together as the 公示 words it, so that the numbers and
        // names shown can be looked up in the published text.
        for (int r = 0; r < drawn->model()->rowCount(); ++r)
            shown << QStringLiteral("%1. 第 %2 条 %3 | 楼层 %4 |").arg(viewColumn(drawn, 0).at(r), viewColumn(drawn, 1).at(r),
                                                                 viewColumn(drawn, 2).at(r), viewColumn(drawn, 3).at(r));
        QCOMPARE(shown.size(), 3);
        // The line break in front ties the search to the start of a line, and the space after it
        // makes sure the floor column ends where it should.
        for (const QString &winner : shown)
            QVERIFY2(QString::fromUtf8(bytes(windowFolder + "/公示.txt")).contains("\n" + winner + " "), qPrintable(winner));

        // 核对…: as published, then with a line of the list removed.
        w->prompts.openAnswers = {lineFolder + "/公示.txt", lineFolder + "/名单.csv"};
        QTest::mouseClick(stats->findChild<QPushButton *>("VerifyButton"), Qt::LeftButton);
        QVERIFY2(w->prompts.texts("information").last().startsWith(QStringLiteral("一致：公示、名单和数据库里存的回复相符\n这些回复读于：第 1-")),
                 qPrintable(w->prompts.texts("information").last()));
        QByteArray list = bytes(lineFolder + "/名单.csv");
        // Drops the last line whole. The search starts one place before the final line break and
        // so finds the break before it: of "a\nb\n", four bytes, it finds index 1 and keeps the
        // first two, "a\n".
        list.truncate(list.lastIndexOf('\n', list.size() - 2) + 1);
        QFile changed(lineFolder + "/少一行.csv");
        QVERIFY(changed.open(QIODevice::WriteOnly));
        changed.write(list);
        changed.close();
        w->prompts.openAnswers = {lineFolder + "/公示.txt", lineFolder + "/少一行.csv"};
        QTest::mouseClick(stats->findChild<QPushButton *>("VerifyButton"), Qt::LeftButton);
        // value(0) gives an empty string when there was no warning, so the check then fails
        // instead of reading past the end of the list.
        QVERIFY2(w->prompts.texts("warning").value(0).startsWith("不一致\n名单已改动：公示的名单是 6 条"),
                 qPrintable(w->prompts.texts("warning").value(0)));
        QCOMPARE(w->prompts.texts("error"), QStringList());
    }

    void theRuleDialogReadsAsTheRule_data()
    {
        QTest::addColumn<QString>("typedThread");
        QTest::addColumn<bool>("fromOn");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("thread");
        // The thread is brought to one form: scheme and host in lower case, the default port 80
        // and the .html ending dropped. Without that, one thread typed in two ways would give two
        // different rules.
        QTest::newRow("an address typed with .html") << "HTTP://BBS.example.com:80/read/9.html" << false << "3D 开奖号码" << ""
                                                     << "http://bbs.example.com/read/9";
        // The value is two spaces, which count as no value given.
        QTest::newRow("no public value") << "http://bbs/read/1" << false << "  " << "请说明用哪个公开号码定种子，例如 2026-12-24 福彩3D 开奖号码"
                                         << "http://bbs/read/1";
        QTest::newRow("a start after the end") << "http://bbs/read/1" << true << "x" << "开始时间要早于截止时间" << "http://bbs/read/1";
    }
    void theRuleDialogReadsAsTheRule()
    {
        QFETCH(QString, typedThread);
        QFETCH(bool, fromOn);
        QFETCH(QString, value);
        QFETCH(QString, problem);
        QFETCH(QString, thread);
        PublicDraw::Rule proposal;
        // The proposal fills the dialog, and the fields not touched below, the end time, winners
        // and pool, have to come out of rule() unchanged.
        proposal.thread = "http://bbs/read/1";
        proposal.until = "2026-12-24 20:00:00";
        proposal.winners = 5;
        proposal.pool = PublicDraw::Pool::Floors;
        DrawRuleDialog dialog(proposal, {"http://bbs/read/1", "http://bbs/read/2"});
        dialog.findChild<QComboBox *>("RuleThread")->setCurrentText(typedThread);
        dialog.findChild<QCheckBox *>("RuleFromOn")->setChecked(fromOn);
        // This start lies after the proposal's end, 25 against 24 December, and is set in every
        // row. Only the row that ticks RuleFromOn reports it, so an unticked start has to be
        // ignored.
        dialog.findChild<QDateTimeEdit *>("RuleFrom")->setDateTime(QDateTime(QDate(2026, 12, 25), QTime(0, 0)));
        dialog.findChild<QLineEdit *>("RulePublicValue")->setText(value);
        dialog.findChild<QComboBox *>("RuleMethod")->setCurrentIndex(1);
        // problem() is empty when the rule can be accepted, and otherwise holds the message for
        // the user; it answers before the dialog has been shown.
        QCOMPARE(dialog.problem(), problem);
        const PublicDraw::Rule rule = dialog.rule();
        QCOMPARE(rule.thread, thread);
        QCOMPARE(rule.until, QStringLiteral("2026-12-24 20:00:00"));
        QCOMPARE(rule.winners, 5);
        QCOMPARE(rule.pool, PublicDraw::Pool::Floors);
        QCOMPARE(rule.method, PublicDraw::Method::ModPlusOne);
        dialog.show();
        dialog.accept();
        // accept() closes the dialog as accepted only without a problem; otherwise the result is
        // not Accepted and the message stands in RuleProblem.
        QCOMPARE(dialog.result() == QDialog::Accepted, problem.isEmpty());
        QCOMPARE(dialog.findChild<QLabel *>("RuleProblem")->text(), problem);
    }

    void aFloorListThatDoesNotReadSaysSo()
    {
        StatsWindow *stats = open();
        stats->findChild<QLineEdit *>("FloorInput")->setText("abc");
        QTest::mouseClick(stats->findChild<QPushButton *>("FloorButton"), Qt::LeftButton);
        // The message repeats the piece that could not be read and shows the forms that can:
        // single floors, a range, and every so many floors.
        QCOMPARE(stats->findChild<QLabel *>("StatsMessage")->text(), QStringLiteral("楼层“abc”读不懂，例如 100, 200, 520-522 或 每 100 楼"));
    }
};

QTEST_MAIN(TestStatsWindow)
#include "test_statswindow.moc"
