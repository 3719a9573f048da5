/*
 * Tests what the user does with stored replies: searching them, sorting them by a click on a
 * title, and exporting them as a web page, CSV or workbook. Every test starts from a new window
 * over the same six replies. A search replaces the rows and drops the sort, a title click sorts
 * what is there, and an export writes the grid in the state these steps left it. The dialogs take
 * their answers from a queue in the fixture, so an answer has to be queued before the click, and
 * an empty queue means cancel. Scripts outside the program read the exported files back.
 */
#include "support/WindowFixture.h"

#include "common/Gbk.h"
#include "gridtools/DBGrid.h"

#include <QAction>
#include <QStatusBar>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

// A data set whose cells cannot be read: any error, not only the expected kinds.
class UnreadableDataSet : public DataSet
{
public:
    // It reports itself as active with one field and one record, so an export gets past its checks
    // and fails only on reading the cell.
    UnreadableDataSet() : DataSet(QStringLiteral("Unreadable")) {}
    bool active() const override { return true; }
    int fieldCount() const override { return 1; }
    FieldInfo fieldInfo(int) const override { return {QStringLiteral("楼层"), FieldKind::Data, {}, false}; }
    int recordCount() const override { return 1; }
    // A plain standard exception, not one of the program's own types, so only a handler for errors
    // in general can deal with it.
    QString displayText(int, int) const override { throw std::runtime_error("cells cannot be read"); }
    Bookmark bookmark() const override { return 0; }
    void setBookmark(Bookmark) override {}

protected:
    void checkActive() const override {}
};

// A home folder of the test's own, with or without a documents folder, for as long as it lives.
class HomeFolder
{
public:
    // The old values are saved by the initialisers, before the body changes the environment of the
    // whole process. Only one of these should be alive at a time, or the order of restoring would
    // matter.
    explicit HomeFolder(bool withDocuments)
        : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        if (withDocuments)
            QDir().mkpath(m_dir.filePath("Documents"));
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        // If this stayed set, the user's folder settings could still be looked up in the real
        // configuration instead of below the new home.
        qunsetenv("XDG_CONFIG_HOME");
    }
    // The environment is restored first. The temporary folder goes afterwards, with the members,
    // so HOME does not point to a deleted folder in between.
    ~HomeFolder()
    {
        qputenv("HOME", m_home);
        // A variable that was empty or not set before is left unset.
        if (!m_config.isEmpty())
            qputenv("XDG_CONFIG_HOME", m_config);
    }
    QString path() const { return m_dir.path(); }

private:
    // Removes the folder together with the files the test saved in it.
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
};

// Holds one window per test. The helpers work through the real widgets, and they look them up on
// every call because init() replaces the window.
class TestGridOperations : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;

    DBGrid *grid() const { return w->child<DBGrid>("DBGrid1"); }
    // Reads the texts through the grid's model in the order shown, so both the search result and
    // the sort order can be checked with it.
    QStringList shownColumn(int column) const
    {
        QStringList values;
        for (int row = 0; row < grid()->model()->rowCount(); ++row)
            values << grid()->model()->index(row, column).data().toString();
        return values;
    }
    // The titles as displayed, including the ▲ or ▼ of a sorted column.
    QStringList titles() const
    {
        QStringList values;
        for (int c = 0; c < grid()->columnCount(); ++c)
            values << grid()->model()->headerData(c, Qt::Horizontal).toString();
        return values;
    }
    // The column is an index in the search box's list, and -1 leaves none chosen. The text is set
    // as given, so blanks reach the search.
    void search(int column, const QString &text, bool byEnter = false)
    {
        w->child<QComboBox>("ComboBox1")->setCurrentIndex(column);
        w->child<QLineEdit>("Edit9")->setText(text);
        if (byEnter)
            QTest::keyClick(w->child<QLineEdit>("Edit9"), Qt::Key_Return);
        else
            QTest::mouseClick(w->child<QPushButton>("BitBtn5"), Qt::LeftButton);
    }
    void clickTitle(int column)
    {
        // Clicks 5 pixels inside the left edge of the section, at half height. The position is
        // relative to the viewport, so it also holds when the grid is scrolled sideways.
        QHeaderView *header = grid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
    // The name must be that of an action in the form, because callers trigger the result straight
    // away.
    QAction *exportAction(const char *name) { return w->form->findChild<QAction *>(QString::fromLatin1(name)); }
    // Runs one of the Python scripts on the file and parses the JSON it prints. If the script
    // fails or prints nothing, the result is a null document, not an error.
    static QJsonDocument readBack(const char *script, const QString &file)
    {
        QProcess reader;
        reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(EXPORT_READERS_DIR "/") + QLatin1String(script), file});
        reader.waitForFinished(60000);
        return QJsonDocument::fromJson(reader.readAllStandardOutput());
    }
    QByteArray exportTo(const QString &path)
    {
        // Queued before the click because the dialog asks for it while the click is being handled.
        w->prompts.saveAnswers.push_back(path);
        QTest::mouseClick(w->child<QPushButton>("BitBtn7"), Qt::LeftButton);
        QFile file(path);
        // A marker instead of empty bytes, so that a missing file and an empty one can be told
        // apart.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

private slots:
    // Qt Test calls this before every test and every data row, and cleanup() after it, so no test
    // sees the table changes of another.
    void init()
    {
        w = std::make_unique<WindowFixture>();
        // Each value serves a case: 10楼 to 12楼 for sorting and for digits, 张三 and 张三丰 for partial
        // matches, and the quote, percent sign and underscore for characters that mean something
        // in SQL.
        const QStringList floors{"楼主", "1楼", "2楼", "10楼", "11楼", "12楼"};
        const QStringList users{"张三", "李四", "it's me", "50%_off", "张三丰", "王五"};
        for (int i = 0; i < floors.size(); ++i)
            w->db.addReply(floors[i], users[i], "内容" + QString::number(i), "2008-05-06 12:30:00");
        QVERIFY(w->showAndActivate());
        // The table opens after the window is shown. Without this wait a test could search or sort
        // a closed query.
        QTRY_VERIFY(w->query.active());
    }
    void cleanup() { w.reset(); }

    void searches_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("floors");
        // The text may stand anywhere in the value, so 张三 finds 张三丰 as well.
        QTest::newRow("user name") << 1 << "张三" << QStringList{"楼主", "11楼"};
        QTest::newRow("digit in the floor") << 0 << "1" << QStringList{"1楼", "10楼", "11楼", "12楼"};
        QTest::newRow("opening post") << 0 << "楼主" << QStringList{"楼主"};
        QTest::newRow("every labelled row") << 0 << "楼" << QStringList{"楼主", "1楼", "2楼", "10楼", "11楼", "12楼"};
        QTest::newRow("percent is a wildcard") << 1 << "%" << QStringList{"楼主", "1楼", "2楼", "10楼", "11楼", "12楼"};
        // The underscore stands for exactly one character: 张三丰 has one after 三, while 张三 has none
        // and is left out.
        QTest::newRow("underscore is a wildcard") << 1 << "三_" << QStringList{"11楼"};
        // The quote must reach the database as part of the text. Unescaped, it would end the
        // string in the statement and give an error instead of 2楼.
        QTest::newRow("single quote") << 1 << "'s" << QStringList{"2楼"};
        // The leading blank is part of the search: " me" is found in "it's me" because the text is
        // not trimmed.
        QTest::newRow("blanks count") << 1 << " me" << QStringList{"2楼"};
        QTest::newRow("nothing matches") << 1 << "赵" << QStringList{};
        // Without a column only floor and user are searched. Every date contains a 2, as in 2008,
        // so including the dates would return all six rows.
        QTest::newRow("no column chosen: floor or user") << -1 << "2" << QStringList{"2楼", "12楼"};
    }
    void searches()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QStringList, floors);
        search(column, text);
        QCOMPARE(shownColumn(0), floors);
        // Finding nothing is an ordinary result, with no box and no log line.
        QVERIFY(w->prompts.shown.empty());
        QVERIFY(w->logLines().isEmpty());
    }

    void enterSearchesAndBlankDoesNothing()
    {
        search(1, "李", true);
        QCOMPARE(shownColumn(0), QStringList{"1楼"});
        QCOMPARE(w->child<QLineEdit>("Edit9")->text(), QStringLiteral("李"));
        // If a blank text were searched for, it would match every floor. The single row from
        // before shows that neither the click nor Enter ran a search.
        search(0, "   ");
        search(0, "", true);
        QCOMPARE(shownColumn(0), QStringList{"1楼"});
    }

    void missingTableIsReportedAndTheNextSearchReopens()
    {
        // Renaming the table makes the next statement fail while the database itself stays open.
        w->db.exec({"ALTER TABLE data RENAME TO kept"});
        search(1, "张");
        QCOMPARE(w->prompts.texts("error"), QStringList{"no such table: data."});
        // After the error the query is closed and the grid is empty, so the rows of the earlier
        // search do not linger as if they were the answer.
        QVERIFY(!w->query.active());
        QCOMPARE(grid()->model()->rowCount(), 0);
        w->db.exec({"ALTER TABLE kept RENAME TO data"});
        // The next search opens the query again by itself, with no restart in between.
        search(1, "张");
        QCOMPARE(shownColumn(0), (QStringList{"楼主", "11楼"}));
    }

    void titleClicksSortAndMark()
    {
        clickTitle(1);
        QCOMPARE(w->query.sort(), QStringLiteral("用户名"));
        QCOMPARE(titles(), (QStringList{"楼层", "▲用户名", "回复内容", "回复日期"}));
        // Ascending order begins with 50%_off, as its digit comes before the letters and the
        // Chinese names.
        QCOMPARE(shownColumn(1).first(), QStringLiteral("50%_off"));
        clickTitle(1);
        QCOMPARE(w->query.sort(), QStringLiteral("用户名 DESC"));
        QCOMPARE(titles().at(1), QStringLiteral("▼用户名"));
        // Another column starts ascending whatever the last direction was, and the mark moves
        // along with it.
        clickTitle(0);
        QCOMPARE(w->query.sort(), QStringLiteral("楼层"));
        QCOMPARE(titles(), (QStringList{"▲楼层", "用户名", "回复内容", "回复日期"}));
        // The numbers are ordered by value. Compared character by character, 10楼 would come before
        // 1楼. The opening post has no number and goes last.
        QCOMPARE(shownColumn(0), (QStringList{"1楼", "2楼", "10楼", "11楼", "12楼", "楼主"}));
        // A search drops the sort but keeps the mark; the next click starts ascending again.
        search(0, "楼");
        QCOMPARE(titles().at(0), QStringLiteral("▲楼层"));
        QCOMPARE(w->query.sort(), QString());
        clickTitle(0);
        // The direction comes from the query's sort, not from the mark: going by the ▲ still
        // shown, this click would have sorted descending.
        QCOMPARE(w->query.sort(), QStringLiteral("楼层"));
    }

    void exportWritesTheGridAsShown()
    {
        const QString path = w->db.folder() + "/result";
        clickTitle(1);
        search(1, "张");
        // The search dropped the sort set by the first click, so this one sorts ascending again,
        // with 张三 before 张三丰.
        clickTitle(1);
        const QByteArray file = exportTo(path);
        const QStringList lines = Gbk::decode(file).split("\r\n");
        // The caption is built from the chosen column and the searched text, here 用户名 and 张.
        QCOMPARE(lines.value(1), QStringLiteral("<CAPTION>统计用户名包含张的结果</CAPTION>"));
        QVERIFY(lines.value(3).endsWith(">楼层</FONT></TD>"));
        QVERIFY(lines.value(4).endsWith(">▲用户名</FONT></TD>"));
        QVERIFY(lines.value(3).contains("WIDTH=\"11%\""));
        // Entries 0 and 1 come before the rows, and a row takes six: an opening line, four cells
        // and a closing line. The titles fill 2 to 7, so the first reply begins at 8 with its user
        // at 10, and the second has its user six further on, at 16.
        QVERIFY(lines.value(10).endsWith(">张三</FONT></TD>"));
        QVERIFY(lines.value(16).endsWith(">张三丰</FONT></TD>"));
        QCOMPARE(lines.size(), 2 + 6 + 2 * 6 + 1 + 1);
        // The page is GBK and must not begin with the UTF-8 mark that the CSV export writes.
        QVERIFY(!file.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(w->logLines(), QStringList{"输出网页格式成功!!"});
        // For a save dialog the recorded caption is the file filter and the recorded text is the
        // path offered.
        QCOMPARE(w->prompts.shown.back().caption, QStringLiteral("HTML File(*.html)|*.html"));
        QCOMPARE(QFileInfo(w->prompts.shown.back().text).fileName(), QStringLiteral("list.htm"));

        // An existing file is replaced once confirmed; a search matching nothing still writes caption and titles.
        search(1, "赵");
        // Two entries before the rows, six for the titles and the same two at the end as above
        // make ten.
        QCOMPARE(Gbk::decode(exportTo(path)).split("\r\n").size(), 9 + 1);
        QCOMPARE(w->prompts.shown.back().kind, QStringLiteral("confirm"));
        QCOMPARE(w->logLines().size(), 2);
    }

    // An account without a documents folder (a fresh one): the first save offers the home folder, and the name
    // offered, taken as it stands, is written there.
    void withoutADocumentsFolderTheOfferedNameIsSaved()
    {
        // HOME changes after init() has built the window, so the folder offered must be looked up
        // at the time of saving.
        const HomeFolder home(false);
        w->prompts.acceptOfferedName = true;
        exportAction("ExportCsvAction")->trigger();
        QCOMPARE(w->prompts.texts("save"), QStringList{home.path() + "/回复.csv"});
        QCOMPARE(w->prompts.texts("error"), QStringList());
        QVERIFY(QFile::exists(home.path() + "/回复.csv"));
        QCOMPARE(w->settings.saveFolder(), home.path());
    }

    // The save dialog opens in the documents folder first, then where the user saved last (kept in the
    // settings); a file that is there is replaced only once the user says so.
    void savingRemembersTheFolderAndAsksBeforeReplacing()
    {
        const HomeFolder home(true);
        exportAction("ExportCsvAction")->trigger(); // cancelled
        QCOMPARE(w->prompts.shown.back().text, home.path() + "/Documents/回复.csv");

        const QString folder = w->db.folder() + "/比赛";
        QVERIFY(QDir().mkpath(folder));
        const QString first = folder + "/第一次.csv";
        w->prompts.saveAnswers.push_back(first);
        exportAction("ExportCsvAction")->trigger();
        QVERIFY(QFile::exists(first));
        // A successful save stores its folder. The cancelled one before it had nothing to
        // remember.
        QCOMPARE(w->settings.saveFolder(), folder);
        exportAction("ExportXlsxAction")->trigger(); // cancelled
        QCOMPARE(w->prompts.shown.back().text, folder + "/回复.xlsx");

        // The same file again: declined, the dialog comes back (cancelled here) and the file stays as it was.
        QFile stamp(first);
        QVERIFY(stamp.open(QIODevice::WriteOnly));
        stamp.write("earlier");
        stamp.close();
        w->prompts.confirmAnswer = false;
        // Only one answer is queued. It leads to the question about replacing, the refusal brings
        // the dialog back, and that finds the queue empty and cancels.
        w->prompts.saveAnswers.push_back(first);
        exportAction("ExportCsvAction")->trigger();
        QCOMPARE(w->prompts.texts("confirm").last(),
                 "“" + QDir::toNativeSeparators(first) + "”已经存在。要替换它吗？");
        QCOMPARE(w->prompts.shown.back().kind, QStringLiteral("save")); // asked again
        QFile kept(first);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("earlier"));
        kept.close();
        w->prompts.confirmAnswer = true;
        w->prompts.saveAnswers.push_back(first);
        exportAction("ExportCsvAction")->trigger();
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll().startsWith("\xEF\xBB\xBF")); // the CSV replaced it
    }

    void cancelledOrFailedExports()
    {
        QTest::mouseClick(w->child<QPushButton>("BitBtn7"), Qt::LeftButton); // dialog cancelled
        QCOMPARE(w->logLines(), QStringList());
        exportTo(w->db.folder() + "/no/such/folder/list.htm");
        QCOMPARE(w->logLines(), QStringList{"输出网页格式失败!!"});
        // A closed data set renders nothing: nothing is written and the failure is logged.
        w->db.exec({"ALTER TABLE data RENAME TO kept"});
        search(1, "张");
        // The folder exists this time, so the closed data set is the only reason for the missing
        // file.
        QCOMPARE(exportTo(w->db.folder() + "/empty.htm"), QByteArray("(no file)"));
        QCOMPARE(w->logLines().last(), QStringLiteral("输出网页格式失败!!"));
        // Null means that no override cursor is left, so the failed exports have put the cursor
        // back too.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void anUnexpectedErrorInTheExportStillRestoresTheCursor()
    {
        UnreadableDataSet unreadable;
        DataSource *source = grid()->dataSource();
        source->setDataSet(&unreadable);
        exportTo(w->db.folder() + "/broken.htm");
        // Put back before the checks, because a failing check leaves the function at once and
        // unreadable is destroyed with it.
        source->setDataSet(&w->query);
        QCOMPARE(w->prompts.texts("error"), QStringList{"cells cannot be read."});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        // The error comes while the cells are being read, and not even a partial file is left
        // behind.
        QVERIFY(!QFile::exists(w->db.folder() + "/broken.htm"));
    }

    void spreadsheetExportsWriteWhatTheGridShows()
    {
        // After a search and a title sort (descending by user name).
        search(0, "楼");
        clickTitle(1);
        clickTitle(1);
        const QStringList shownUsers = shownColumn(1);
        QCOMPARE(shownUsers.size(), 6);

        const QString csvPath = w->db.folder() + "/回复.csv";
        w->prompts.saveAnswers.push_back(csvPath);
        exportAction("ExportCsvAction")->trigger();
        QCOMPARE(w->prompts.shown.back().caption, QStringLiteral("CSV 文件(*.csv)|*.csv"));
        QCOMPARE(QFileInfo(w->prompts.shown.back().text).fileName(), QStringLiteral("回复.csv"));
        // The log names only the file, while the status bar gives its full path.
        QCOMPARE(w->logLines().last(), QStringLiteral("导出成功: 回复.csv"));
        QCOMPARE(w->form->statusBar()->currentMessage(), QStringLiteral("导出成功: ") + csvPath);
        const QJsonArray csvRows = readBack("read_csv.py", csvPath).array();
        // The grid is sorted here and shows ▼用户名, but the titles in the CSV are the bare field
        // names.
        QCOMPARE(csvRows[0].toArray().toVariantList(), (QVariantList{"楼层", "用户名", "回复内容", "回复日期"}));
        QStringList csvUsers;
        for (int r = 1; r < csvRows.size(); ++r)
            csvUsers << csvRows[r].toArray()[1].toString();
        QCOMPARE(csvUsers, shownUsers);
        QCOMPARE(csvRows[1].toArray()[3].toString(), QStringLiteral("2008-05-06 12:30:00"));

        const QString xlsxPath = w->db.folder() + "/回复.xlsx";
        w->prompts.saveAnswers.push_back(xlsxPath);
        exportAction("ExportXlsxAction")->trigger();
        QCOMPARE(w->prompts.shown.back().text, w->db.folder() + "/回复.xlsx"); // the folder saved to last
        QCOMPARE(w->logLines().last(), QStringLiteral("导出成功: 回复.xlsx"));
        const QJsonObject book = readBack("read_xlsx.py", xlsxPath).object();
        const QJsonArray rows = book["rows"].toArray();
        QCOMPARE(rows[0].toArray()[1].toObject()["value"].toString(), QStringLiteral("用户名")); // no sort mark
        QStringList bookUsers;
        for (int r = 1; r < rows.size(); ++r)
            bookUsers << rows[r].toArray()[1].toObject()["value"].toString();
        QCOMPARE(bookUsers, shownUsers);
        // The workbook keeps this cell as a real date and not as text that looks like one.
        QVERIFY(rows[1].toArray()[3].toObject()["date"].toBool());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void theCommandLineExportsWhatTheWindowExports()
    {
        search(0, "楼");
        clickTitle(1);
        clickTitle(1);
        const QString folder = w->db.folder();
        w->prompts.saveAnswers.push_back(folder + "/window.csv");
        exportAction("ExportCsvAction")->trigger();
        w->prompts.saveAnswers.push_back(folder + "/window.xlsx");
        exportAction("ExportXlsxAction")->trigger();
        exportTo(folder + "/window.htm");
        for (const char *suffix : {"csv", "xlsx", "htm"}) {
            QProcess cli;
            // The options repeat the steps above: the search in 楼层 for 楼, and two title clicks for
            // descending order. Only the ending of the file name differs between the runs, so it
            // decides the format.
            cli.start(QStringLiteral(VANTOREL_CLI_PROGRAM),
                      {"export", folder + "/cli." + suffix, "--search", "楼层=楼", "--sort", "用户名:desc", "--db",
                       w->db.path()});
            QVERIFY(cli.waitForFinished(60000));
            QCOMPARE(cli.exitCode(), 0);
        }
        const QJsonDocument windowCsv = readBack("read_csv.py", folder + "/window.csv");
        // One title row and six replies. Checking this first matters, because two failed reads
        // would both be null documents and compare as equal.
        QCOMPARE(windowCsv.array().size(), 7);
        QCOMPARE(readBack("read_csv.py", folder + "/cli.csv"), windowCsv);
        const QJsonDocument windowBook = readBack("read_xlsx.py", folder + "/window.xlsx");
        QCOMPARE(windowBook["rows"].toArray().size(), 7);
        QCOMPARE(readBack("read_xlsx.py", folder + "/cli.xlsx"), windowBook);
        const QJsonDocument windowPage = readBack("read_html.py", folder + "/window.htm");
        QCOMPARE(windowPage["caption"].toString(), QStringLiteral("统计楼层包含楼的结果"));
        QCOMPARE(windowPage["rows"].toArray().size(), 7);
        // The window's page shows the grid as it looks (the sort mark, dates in the screen's form); the command
        // line's page writes dates as the other exports do.
        const QJsonDocument cliPage = readBack("read_html.py", folder + "/cli.htm");
        QCOMPARE(cliPage["caption"], windowPage["caption"]);
        const QJsonArray windowRows = windowPage["rows"].toArray(), cliRows = cliPage["rows"].toArray();
        QCOMPARE(cliRows.size(), windowRows.size());
        for (qsizetype r = 0; r < cliRows.size(); ++r) {
            QStringList cliCells, windowCells;
            for (int c = 0; c < 4; ++c) {
                cliCells << cliRows[r].toArray()[c].toString();
                // Dates below the title row are taken from the window's CSV, because its page
                // shows them in another form. The other cells come from the page with the sort
                // mark removed, so ▼用户名 is compared as 用户名.
                windowCells << (c == 3 && r > 0 ? windowCsv.array()[r].toArray()[c].toString()
                                                : windowRows[r].toArray()[c].toString().remove(u'▼'));
            }
            QCOMPARE(cliCells, windowCells);
        }
    }

    void aSpreadsheetExportThatCannotBeWrittenIsLogged()
    {
        const QString missing = w->db.folder() + "/no/such/folder/回复.csv";
        w->prompts.saveAnswers.push_back(missing);
        exportAction("ExportCsvAction")->trigger();
        // Which file, and why, in the program's language.
        QCOMPARE(w->logLines().last(), "导出失败: 无法写入 " + missing + "：文件夹不存在");
        QVERIFY(!QFile::exists(missing));
        w->prompts.saveAnswers.push_back(w->db.folder() + "/no/such/folder/回复.xlsx");
        exportAction("ExportXlsxAction")->trigger();
        QCOMPARE(w->logLines().last(), "导出失败: 无法写入 " + w->db.folder() + "/no/such/folder/回复.xlsx：文件夹不存在");
        // A folder where the file should be.
        QVERIFY(QDir().mkpath(w->db.folder() + "/回复 目录.csv"));
        w->prompts.confirmAnswer = false; // it exists: declining the replacement leaves it
        w->prompts.saveAnswers.push_back(w->db.folder() + "/回复 目录.csv");
        exportAction("ExportCsvAction")->trigger();
        // Declining brings the dialog back, and the empty queue then cancels it. Neither step
        // counts as a failure, so the log still has only the two earlier lines.
        QCOMPARE(w->logLines().size(), 2);
        w->prompts.confirmAnswer = true;
        // With the replacement confirmed, the export goes on to the writing and fails there,
        // because a folder has that name.
        w->prompts.saveAnswers.push_back(w->db.folder() + "/回复 目录.csv");
        exportAction("ExportCsvAction")->trigger();
        QCOMPARE(w->logLines().last(), "导出失败: 无法写入 " + w->db.folder() + "/回复 目录.csv：这是一个文件夹");
        QCOMPARE(w->logLines().size(), 3);
    }

    void captionWithNothingChosen()
    {
        const QByteArray file = exportTo(w->db.folder() + "/list.htm");
        // With no column and no text both places in the caption stay empty, and the fixed words
        // 统计, 包含 and 的结果 run together.
        QCOMPARE(Gbk::decode(file).split("\r\n").value(1), QStringLiteral("<CAPTION>统计包含的结果</CAPTION>"));
    }
};

QTEST_MAIN(TestGridOperations)
#include "test_gridoperations.moc"
