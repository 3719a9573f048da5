/*
 * Drives the main window through a WindowFixture and checks its layout, start-up, grid, keys and
 * menus, along with static helpers for prompts and error texts. Tests that need the fixture's
 * members call start(), which builds the window over a temporary database, and then
 * showAndActivate(); rows meant for the first view are added between the two, because the first
 * activation opens the query. RecordingPrompts takes the place of real dialogs, so a test sets the
 * answer beforehand and reads afterwards what was asked. cleanup() destroys the fixture after each
 * test function or data row, so no state passes from one to the next.
 */
#include "app/ErrorReport.h"
#include "app/ProgramHelp.h"
#include "gridtools/DBGrid.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include "app/FormLook.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <functional>
#include <QRegularExpression>
#include <QMenu>
#include <QStatusBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QScreen>
#include <memory>

class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;
    // The four pointers below own nothing: they point into *w, are set by start(), and must not be
    // used after cleanup() has reset w until start() has run again.
    TempDatabase *db = nullptr;
    ADODataSet *query = nullptr;
    RecordingPrompts *prompts = nullptr;
    TForm1 *form = nullptr;

    // Builds a new fixture, then takes the pointers from it; in that order, since they refer to
    // the fixture's own members. The window is not shown yet, which leaves room to add rows or to
    // go without a database file.
    void start(TempDatabase::Make make = TempDatabase::Make::WithTable)
    {
        w = std::make_unique<WindowFixture>(make);
        db = &w->db;
        query = &w->query;
        prompts = &w->prompts;
        form = w->form.get();
    }
    // QVERIFY returns only from the function it stands in, so a failure here is recorded for the
    // running test while the caller goes on with its next line.
    void showAndActivate() { QVERIFY(w->showAndActivate()); }
    template <typename T>
    T *child(const char *name) const
    {
        return w->child<T>(name);
    }

private slots:
    // Qt Test calls this after each test function and each data row, also when one has failed.
    void cleanup() { w.reset(); }

    // The rectangles are relative to each widget's own parent, as QWidget::geometry() gives them,
    // so two rows can be compared only when their widgets share a parent.
    void controlsStandWhereTheyBelong_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::newRow("Label7") << "Label7" << QRect(8, 10, 39, 13) << "网址：";
        QTest::newRow("Edit3") << "Edit3" << QRect(40, 9, 121, 21) << "";
        QTest::newRow("Label2") << "Label2" << QRect(8, 34, 33, 13) << "用户:";
        QTest::newRow("Edit1") << "Edit1" << QRect(40, 34, 121, 21) << "";
        QTest::newRow("Label3") << "Label3" << QRect(8, 58, 33, 13) << "密码:";
        QTest::newRow("Edit2") << "Edit2" << QRect(40, 58, 121, 21) << "";
        QTest::newRow("Label4") << "Label4" << QRect(8, 82, 33, 13) << "问题:";
        QTest::newRow("ComboBox2") << "ComboBox2" << QRect(40, 82, 121, 21) << "无安全问题";
        QTest::newRow("Label5") << "Label5" << QRect(8, 106, 33, 13) << "答案:";
        QTest::newRow("Edit4") << "Edit4" << QRect(40, 106, 121, 21) << "";
        QTest::newRow("BitBtn1") << "BitBtn1" << QRect(40, 130, 75, 25) << "登 录";
        QTest::newRow("Memo1") << "Memo1" << QRect(2, 160, 165, 296) << "";
        QTest::newRow("Label1") << "Label1" << QRect(80, 13, 177, 13) << "";
        QTest::newRow("Label6") << "Label6" << QRect(4, 33, 81, 13) << "统计的网址:";
        QTest::newRow("Edit5") << "Edit5" << QRect(80, 29, 385, 21) << "";
        QTest::newRow("BitBtn4") << "BitBtn4" << QRect(80, 56, 75, 25) << "读取页数";
        QTest::newRow("BitBtn2") << "BitBtn2" << QRect(160, 56, 75, 25) << "开始统计";
        QTest::newRow("BitBtn6") << "BitBtn6" << QRect(240, 56, 75, 25) << "使用说明";
        QTest::newRow("BitBtn7") << "BitBtn7" << QRect(320, 56, 75, 25) << "输出网页";
        QTest::newRow("BitBtn3") << "BitBtn3" << QRect(398, 56, 75, 25) << "BitBtn3";
        QTest::newRow("DBGrid1") << "DBGrid1" << QRect(8, 88, 481, 337) << "";
        // The rectangles of Edit6 to Edit8 fall within that of DBGrid1 (x 8 to 489, y 88 to 425).
        // windowAndInitialState() expects these three hidden; the geometry is compared here
        // whether a widget shows or not.
        QTest::newRow("Edit6") << "Edit6" << QRect(368, 120, 121, 21) << "";
        QTest::newRow("Edit7") << "Edit7" << QRect(368, 144, 121, 21) << "";
        QTest::newRow("Edit8") << "Edit8" << QRect(368, 168, 121, 21) << "";
        QTest::newRow("ComboBox1") << "ComboBox1" << QRect(5, 432, 145, 21) << "";
        QTest::newRow("Edit9") << "Edit9" << QRect(149, 432, 121, 21) << "";
        QTest::newRow("BitBtn5") << "BitBtn5" << QRect(272, 430, 75, 25) << "查询";
    }
    void controlsStandWhereTheyBelong()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        start();
        showAndActivate();
        auto *widget = form->findChild<QWidget *>(name);
        QVERIFY(widget);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            // A label is tall enough for its font and keeps the middle of its place.
            QCOMPARE(label->x(), geometry.x());
            QCOMPARE(label->width(), geometry.width());
            QVERIFY(label->height() >= QFontMetrics(label->font()).height());
            // Integer halving can move a middle by a pixel, hence the tolerance of 1. Label7 has
            // its middle at 10 + 13 / 2 = 16, so a label 17 pixels high may have its top at 7, 8
            // or 9.
            QVERIFY(qAbs((label->y() + label->height() / 2) - (geometry.y() + geometry.height() / 2)) <= 1);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        } else {
            // What is not a label has to match to the pixel, height included.
            QCOMPARE(widget->geometry(), geometry);
        }
        // A widget of none of the types below leaves shown empty, which is what the DBGrid1 row
        // expects.
        QString shown;
        if (auto *label = qobject_cast<QLabel *>(widget))
            shown = label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            shown = edit->text();
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            shown = button->text();
        else if (auto *combo = qobject_cast<QComboBox *>(widget))
            shown = combo->currentText();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
            shown = memo->toPlainText();
        QCOMPARE(shown, text);
    }

    void windowAndInitialState()
    {
        start();
        showAndActivate();
        QCOMPARE(form->windowTitle(), QStringLiteral("Vantorel"));
        // The client area keeps its size; the menu bar above and the status bar below add to the window's.
        auto *client = child<QWidget>("ClientArea");
        // 658 is the sum of the two group boxes' widths, 169 + 489; both are as high as the client
        // area.
        QCOMPARE(client->size(), QSize(658, 458));
        QCOMPARE(form->width(), 658);
        QCOMPARE(client->y(), form->menuBar()->height());
        QCOMPARE(form->height(), 458 + form->menuBar()->height() + form->statusBar()->height());
        // The program's drawing at each size the desktops ask for, none scaled from another.
        const QList<QSize> iconSizes = form->windowIcon().availableSizes();
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
        QCOMPARE(child<QGroupBox>("GroupBox1")->geometry(), QRect(0, 0, 169, 458));
        QCOMPARE(child<QGroupBox>("GroupBox2")->geometry(), QRect(169, 0, 489, 458));
        // Floor -1 and page 1 are where the walk stands before anything has been read.
        QCOMPARE(form->walk().floorNo(), -1);
        QCOMPARE(form->walk().pageNo(), 1);
        // 开始统计 stays disabled at the start while 读取页数 is enabled: the page count is to be read
        // first.
        QVERIFY(!child<QPushButton>("BitBtn2")->isEnabled());
        QVERIFY(child<QPushButton>("BitBtn4")->isEnabled());
        QVERIFY(child<QLineEdit>("Edit5")->isEnabled());
        for (const char *hidden : {"BitBtn3", "Edit6", "Edit7", "Edit8"})
            QVERIFY2(!child<QWidget>(hidden)->isVisible(), hidden);
        QCOMPARE(child<QLineEdit>("Edit2")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QPlainTextEdit>("Memo1")->isReadOnly());
        // No field is chosen yet, so the current text is empty, as the ComboBox1 row of the layout
        // test has it.
        QCOMPARE(child<QComboBox>("ComboBox1")->currentIndex(), -1);
        QCOMPARE(child<QComboBox>("ComboBox1")->count(), 2);
        auto *questions = child<QComboBox>("ComboBox2");
        QStringList items;
        for (int i = 0; i < questions->count(); ++i)
            items << questions->itemText(i);
        // Compared as an ordered list: moving, adding or dropping a question fails the test.
        QCOMPARE(items, (QStringList{"无安全问题", "我爸爸的出生地", "我妈妈的出生地", "我的小学校名", "我的中学校名",
                                     "我最喜欢的运动", "我最喜欢的歌曲", "我最喜欢的电影", "我最喜欢的颜色"}));
        // An application has a focus widget only while one of its windows is active, so this
        // depends on showAndActivate() having succeeded.
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("Edit3"));
        QCOMPARE(child<QLabel>("Label1")->font().pixelSize(), 13);
        QVERIFY(child<QLabel>("Label1")->font().bold());
        QCOMPARE(child<QLineEdit>("Edit3")->font().family(), QStringLiteral("宋体"));
        QCOMPARE(child<QLineEdit>("Edit3")->font().pixelSize(), 13);
        QCOMPARE(child<QPushButton>("BitBtn7")->font().pixelSize(), 11);
    }

    void gridColumns()
    {
        start();
        showAndActivate();
        auto *grid = child<DBGrid>("DBGrid1");
        QStringList titles;
        QList<int> widths;
        for (int c = 0; c < grid->columnCount(); ++c) {
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
            widths << grid->currentColumnWidth(c);
        }
        QCOMPARE(titles, (QStringList{"楼层", "用户名", "回复内容", "回复日期"}));
        // The widths add up to 450, which fits into the grid's 481 pixels.
        QCOMPARE(widths, (QList<int>{50, 90, 200, 110}));
        QVERIFY(!grid->verticalHeader()->isVisible());
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(grid->showGrid());
    }

    void tabOrder()
    {
        start();
        showAndActivate();
        child<QPushButton>("BitBtn2")->setEnabled(true); // so that it takes part
        QStringList visited;
        QWidget *w = child<QWidget>("Edit3");
        // Sixteen controls take part; the seventeenth step has to come round to Edit3 again, which
        // shows that the ring closes with nothing left over.
        for (int i = 0; i < 17; ++i) {
            visited << w->objectName();
            w = w->nextInFocusChain();
            // Qt's focus chain is a ring through the window's widgets, including those Tab passes
            // over. Skipped here are widgets without Tab focus, hidden or disabled ones, and the
            // unnamed inner parts of compound widgets.
            while (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()
                   || w->objectName().isEmpty())
                w = w->nextInFocusChain();
        }
        QCOMPARE(visited, (QStringList{"Edit3", "Edit1", "Edit2", "ComboBox2", "Edit4", "Memo1", "BitBtn1", "Edit5",
                                       "BitBtn4", "BitBtn2", "DBGrid1", "ComboBox1", "Edit9", "BitBtn5", "BitBtn6",
                                       "BitBtn7", "Edit3"}));
    }

    void resizingMovesOnlyTheLogAndTheRightGroup()
    {
        start();
        showAndActivate();
        // The form's height less the client area's is what the menu bar and status bar take, so
        // adding it to 600 gives a client area of exactly 800 x 600.
        form->resize(800, 600 + form->height() - child<QWidget>("ClientArea")->height());
        // The new layout may arrive only with later events, hence the waiting compare; the checks
        // after it rely on it having arrived. The right group takes the added width, 800 - 169 =
        // 631.
        QTRY_COMPARE(child<QGroupBox>("GroupBox1")->geometry(), QRect(0, 0, 169, 600));
        QCOMPARE(child<QGroupBox>("GroupBox2")->geometry(), QRect(169, 0, 631, 600));
        // The log keeps its size and its distance of 2 from the bottom: its top is 600 - 2 - 296 =
        // 302 here, and 458 - 2 - 296 = 160 at the default size.
        QCOMPARE(child<QWidget>("Memo1")->geometry(), QRect(2, 600 - 2 - 296, 165, 296));
        QCOMPARE(child<QWidget>("DBGrid1")->geometry(), QRect(8, 88, 481, 337));
        QCOMPARE(child<QWidget>("Edit1")->geometry(), QRect(40, 34, 121, 21));
    }

    // The reply is in the table before the window is activated, so finding it in the grid shows
    // that activation alone opens the query, without a prompt.
    void firstActivationOpensTheReplies()
    {
        start();
        db->addReply("楼主", "张三", "你好", "2008-05-06 12:30:00");
        showAndActivate();
        QTRY_VERIFY(query->active());
        QCOMPARE(child<DBGrid>("DBGrid1")->model()->rowCount(), 1);
        QCOMPARE(child<DBGrid>("DBGrid1")->model()->index(0, 1).data().toString(), QStringLiteral("张三"));
        QVERIFY(prompts->shown.empty());
    }

    void startingWithoutTheDatabaseReportsOnceAndStays()
    {
        start(TempDatabase::Make::NoFile);
        showAndActivate();
        // The report may come only after activation has been handled, so the test waits for it
        // before it looks at its text and caption.
        QTRY_COMPARE(prompts->texts("error").size(), 1);
        QVERIFY(prompts->texts("error").first().contains(QStringLiteral("unable to open")));
        QCOMPARE(prompts->shown.front().caption, QStringLiteral("Vantorel")); // the program file's name
        QVERIFY(form->isVisible());
        QVERIFY(!query->active());
        QCOMPARE(child<DBGrid>("DBGrid1")->model()->rowCount(), 0);
        // Asking for activation again and letting events run for 50 ms must not bring a second
        // report.
        form->activateWindow();
        QTest::qWait(50);
        QCOMPARE(prompts->texts("error").size(), 1);
        // The failed attempt must not leave a new file at the database's path.
        QVERIFY(!QFile::exists(db->path()));
    }

    void ctrlDeleteAsksAndDeletes()
    {
        start();
        db->addReply("楼主", "a", "x", "2008-05-06 12:30:00");
        db->addReply("1楼", "b", "y", "2008-05-06 12:31:00");
        showAndActivate();
        QTRY_VERIFY(query->active());
        auto *grid = child<DBGrid>("DBGrid1");
        grid->setFocus();
        // The click makes the second row current; recNo() counts from 0, so it reads 1. The
        // deletion below acts on this record.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(1, 0)).center());
        QCOMPARE(query->recNo(), 1);
        // First the question is answered with no and both rows have to stay; then with yes, and
        // only the clicked row goes, from the table and from the grid.
        prompts->confirmAnswer = false;
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(prompts->texts("confirm"), QStringList{QStringLiteral("Delete record?")});
        QCOMPARE(db->rows().size(), 2);
        prompts->confirmAnswer = true;
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(db->rows(), QStringList{QStringLiteral("楼主|a|x|2008-05-06 12:30:00")});
        QCOMPARE(grid->model()->rowCount(), 1);
    }

    // Qt's own texts in the program's language: the standard buttons of the question before replacing a file,
    // and the save dialog.
    void qtsOwnButtonsReadInChinese()
    {
        // The translations have to be installed before the dialogs are built, since their button
        // texts are looked up then.
        QVERIFY(loadQtTranslations());
        // This local hides the member of the same name: real dialogs are wanted here, not the
        // recording ones.
        DesktopPrompts prompts;
        QStringList seen;
        // confirm() and saveFileName() block in a modal loop, so the reader is armed before the
        // call. It fires inside that loop, notes the button texts without their & keys, and
        // rejects the dialog so that the call returns.
        auto readAndClose = [&] {
            QTimer::singleShot(50, [&] {
                QWidget *shown = QApplication::activeModalWidget();
                QVERIFY(shown);
                for (const QAbstractButton *button : shown->findChildren<QAbstractButton *>())
                    seen << button->text().remove(u'&');
                if (auto *dialog = qobject_cast<QDialog *>(shown))
                    dialog->reject();
            });
        };
        readAndClose();
        // A rejected question counts as no, and a rejected save dialog gives no file name.
        QVERIFY(!prompts.confirm(nullptr, "“回复.csv”已经存在。要替换它吗？"));
        QVERIFY2(seen.contains("确定") && seen.contains("取消"), qPrintable(seen.join(" / ")));
        seen.clear();
        readAndClose();
        QVERIFY(!prompts.saveFileName(nullptr, "CSV 文件|*.csv", QDir::tempPath() + "/回复.csv"));
        QVERIFY2(seen.contains("保存(S)") || seen.contains("保存"), qPrintable(seen.join(" / ")));
        QVERIFY2(seen.contains("取消"), qPrintable(seen.join(" / ")));
    }

    void instructionsOpenTheHelpPageBesideTheProgram()
    {
        // (The desktop takes no handler for file addresses, so the address is checked as the button opens it.)
        QCOMPARE(ProgramHelp::instructionsAddress("/opt/vantorel/Vantorel"),
                 QUrl::fromLocalFile("/opt/vantorel/vantorel-help.html"));
        // The build puts the page beside the program.
        const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath(ProgramHelp::helpPageFileName());
        QFile page(shipped);
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(shipped));
        const QString text = QString::fromUtf8(page.readAll());
        for (const char *step : {"登 录", "读取页数", "开始统计", "输出网页", "scripts/demo-forum"})
            QVERIFY2(text.contains(QString::fromUtf8(step)), step);

        // Every entry of every menu, as the menu shows it (without its "&" key and "…"), is explained there.
        WindowFixture w;
        QStringList entries;
        // A std::function rather than auto, because the lambda calls itself for submenus. A
        // submenu adds its title through that call, and separators are left out.
        std::function<void(QMenu *)> collect = [&](QMenu *menu) {
            entries << menu->title();
            for (QAction *action : menu->actions()) {
                if (action->menu())
                    collect(action->menu());
                else if (!action->isSeparator())
                    entries << action->text();
            }
        };
        for (QAction *top : w.form->menuBar()->actions())
            collect(top->menu());
        // Without a lower bound, an empty collection would let the loop below pass with nothing
        // checked.
        QVERIFY(entries.size() > 15);
        for (QString entry : entries) {
            // Takes out a key in brackets, a lone & and the ellipsis, so that an entry such as
            // 文件(&F)… is looked up as 文件.
            entry.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&|…")));
            QVERIFY2(text.contains(entry.trimmed()), qPrintable(entry));
        }
    }

    // Three ways for a text to outgrow the screen: markup that would turn into headings and
    // paragraphs if it were rendered, a word of 20000 letters with no place to break, and 500
    // separate lines.
    void messagesShowOutsideTextAsItStandsWithinTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup in a status line")
            << "HTTP/1.1 200 <h1>Big</h1><a href='x'>link</a>" + QString("<p>line</p>").repeated(200);
        QTest::newRow("one long word") << QString(20000, u'x');
        QTest::newRow("many lines") << QString("line\n").repeated(500);
    }
    void messagesShowOutsideTextAsItStandsWithinTheScreen()
    {
        QFETCH(QString, text);
        const auto box = DesktopPrompts::messageBox(nullptr, QMessageBox::Critical, "Vantorel", text);
        QCOMPARE(box->textFormat(), Qt::PlainText);
        // Only the first 20 characters the box holds are compared, which leaves it free to shorten
        // or break the text further on.
        QVERIFY(text.startsWith(box->text().left(20)));
        box->show();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(box->width() <= screen.width() && box->height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(box->width()).arg(box->height())));
        box->close();
    }

    void theGridModelStaysConsistent()
    {
        start();
        db->addReply("楼主", "b", "x", "2008-05-06 12:30:00");
        db->addReply("1楼", "a", "y", "2008-05-06 12:31:00");
        db->addReply("2楼", "c", "z", "2008-05-06 12:32:00");
        showAndActivate();
        QTRY_VERIFY(query->active());
        auto *grid = child<DBGrid>("DBGrid1");
        // The tester listens to the model's signals and turns a broken model rule into a test
        // failure. It lives to the end of the function, so the header click, the search and the
        // deletion all happen under it.
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        // Index 1 searches by user name; of b, a and c only one contains "a", so one row is left.
        child<QComboBox>("ComboBox1")->setCurrentIndex(1);
        child<QLineEdit>("Edit9")->setText("a");
        QTest::mouseClick(child<QPushButton>("BitBtn5"), Qt::LeftButton);
        QTRY_COMPARE(grid->model()->rowCount(), 1);
        grid->setFocus();
        // No answer is set here, so the row goes only if RecordingPrompts says yes to a
        // confirmation by default.
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QTRY_COMPARE(grid->model()->rowCount(), 0);
    }

    // A full stop is added after a letter, a digit or a Chinese character; an ending in ".", "!"
    // or ")" stays as it is, and an empty message stays empty.
    void errorReportText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Host not found" << "Host not found.";
        QTest::newRow("full stop") << "Read timed out." << "Read timed out.";
        QTest::newRow("exclamation") << "失败!" << "失败!";
        QTest::newRow("parenthesis") << "List index out of bounds (40)" << "List index out of bounds (40)";
        QTest::newRow("digit") << "code 7" << "code 7.";
        QTest::newRow("Chinese") << "错误" << "错误.";
        QTest::newRow("empty") << "" << "";
    }
    void errorReportText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorReport::withFullStop(message), shown);
    }

    void saveDialogFilter()
    {
        // A filter string holds pairs of label and pattern divided by "|". The pattern is added in
        // brackets only where the label does not carry it already: A|*.a gives A (*.a), while HTML
        // File(*.html) stays.
        QCOMPARE(DesktopPrompts::dialogNameFilters("HTML File(*.html)|*.html"), QStringList{"HTML File(*.html)"});
        QCOMPARE(DesktopPrompts::dialogNameFilters("A|*.a|B|*.b"), (QStringList{"A (*.a)", "B (*.b)"}));
        // The name offered keeps its suffix: the filter holds it.
        QCOMPARE(DesktopPrompts::filtersHoldingName({"HTML File(*.html)"}, "/home/u/list.htm"), QStringList{"HTML File(*.htm *.html)"});
        // A suffix the filter already holds changes nothing, nor does a name without one; above,
        // .htm was missing and is put before *.html.
        QCOMPARE(DesktopPrompts::filtersHoldingName({"CSV (*.csv)"}, "回复.csv"), QStringList{"CSV (*.csv)"});
        QCOMPARE(DesktopPrompts::filtersHoldingName({"PNG 图片(*.png)"}, "图表"), QStringList{"PNG 图片(*.png)"});
    }

    // The folder goes, and so does everything from the first dot on: my.tool.bin gives my. A name
    // all in capitals keeps only its first, PROJECT1 becoming Project1, while a lower-case name is
    // not raised.
    void applicationTitleFromTheProgramFile()
    {
        QCOMPARE(ErrorReport::applicationTitle(QStringLiteral("/opt/x/Vantorel")), QStringLiteral("Vantorel"));
        QCOMPARE(ErrorReport::applicationTitle(QStringLiteral("/opt/x/PROJECT1.EXE")), QStringLiteral("Project1"));
        QCOMPARE(ErrorReport::applicationTitle(QStringLiteral("/opt/x/my.tool.bin")), QStringLiteral("my"));
    }
};

// The Q_OBJECT class is declared in a .cpp file, so the moc output has to be included after it for
// its meta-object code to be compiled.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
