// The window's road on Windows: sign in, read the page count, walk the demo forum, export a workbook and a CSV
// file into a folder named in Chinese; the whole table compared. The files' cells are held against the Debian
// build's by cli_against_debian.
#include "app/FormLook.h"
#include "app/ProgramHelp.h"
#include "app/UserPrompts.h"
#include "harvest/WalkSettings.h"
#include "support/DemoForumProcess.h"
#include "support/DateBoxFit.h"
#include "support/DemoReplies.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTemporaryDir>
#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestWindowRoad : public QObject
{
    Q_OBJECT

private slots:
    void signInWalkAndExportIntoAChineseFolder()
    {
        DemoForumProcess forum({"--total-replies", "30"});
        QVERIFY(forum.running());
        WindowFixture w;
        QVERIFY(w.showAndActivate());
        w.child<QLineEdit>("Edit3")->setText(forum.base());
        w.child<QLineEdit>("Edit1")->setText("demo");
        w.child<QLineEdit>("Edit2")->setText("demo");
        w.click("BitBtn1");
        QTRY_VERIFY(w.logLines().contains("demo 登录成功!"));
        w.readPageCount(forum.threadAddress());
        QVERIFY(w.logLines().contains("楼主是:张三"));
        w.harvest();
        QCOMPARE(w.db.rows(), madeRange(0, 29));
        QCOMPARE(w.logLines().last(), QStringLiteral("统计已结束!!"));

        const QString folder = w.db.folder() + "/比赛 导出";
        QVERIFY(QDir().mkpath(folder));
        for (const auto &[action, name] : {std::pair{"ExportXlsxAction", "回复.xlsx"}, std::pair{"ExportCsvAction", "回复.csv"}}) {
            w.prompts.saveAnswers.push_back(folder + "/" + name);
            w.form->findChild<QAction *>(action)->trigger();
            QTRY_VERIFY(!w.form->operationRunning());
            QVERIFY2(QFileInfo(folder + "/" + name).size() > 0, name);
        }
        QVERIFY(w.prompts.texts("error").isEmpty());
    }

    // The statistics window's date boxes under Windows' own style and the others Qt has here.
    void theDateBoxesShowTheWholeDate()
    {
        registerFontStandIns();
        const QStringList styles = QStyleFactory::keys();
        QVERIFY2(styles.contains("windowsvista", Qt::CaseInsensitive), qPrintable(styles.join(", ")));
        for (const QString &style : styles) {
            const QString fault = dateBoxCutsItsDate(style);
            QVERIFY2(fault.isEmpty(), qPrintable(style + ": " + fault));
        }
    }

    // Faces Windows has: the system's dialog face and MS Sans Serif as they are (a face missing there makes Qt
    // take one that draws no text in spin and date boxes), 宋体 and 新宋体 as faces that draw Chinese.
    void theFormsFacesAreWindowsOwn()
    {
        registerFontStandIns();
        for (const QFont &font : {QApplication::font(), msSansSerif11()}) {
            QCOMPARE(QFontInfo(font).family(), font.family());
        }
        for (const QFont &font : {simSun13(), nSimSun13()}) {
            const QFontMetrics metrics(font);
            for (const char32_t character : U"张三楼主回复")
                QVERIFY2(character == 0 || metrics.inFontUcs4(character), qPrintable(QFontInfo(font).family()));
        }
    }

    // Qt's own buttons in Chinese, from the translation beside the program.
    void qtsOwnButtonsReadInChinese()
    {
        QVERIFY(loadQtTranslations());
        DesktopPrompts prompts;
        QStringList seen;
        QTimer::singleShot(100, [&] {
            QWidget *shown = QApplication::activeModalWidget();
            QVERIFY(shown);
            for (const QAbstractButton *button : shown->findChildren<QAbstractButton *>())
                seen << button->text().remove(u'&');
            qobject_cast<QDialog *>(shown)->reject();
        });
        QVERIFY(!prompts.confirm(nullptr, "“回复.csv”已经存在。要替换它吗？"));
        QVERIFY2(seen.contains("确定") && seen.contains("取消"), qPrintable(seen.join(" / ")));
    }

    // Files named in Chinese beside a program in a folder named in Chinese: the settings and the help page.
    void settingsAndHelpPageInAChineseFolder()
    {
        QTemporaryDir dir;
        const QString programFolder = dir.filePath("统计 工具");
        QVERIFY(QDir().mkpath(programFolder));
        const QString exportFolder = dir.filePath("比赛 导出");
        {
            WalkSettings settings(programFolder + "/设置.ini");
            settings.setSaveFolder(exportFolder);
            settings.setPace(PagePace::ThreeSeconds);
        }
        QVERIFY(QFileInfo(programFolder + "/设置.ini").size() > 0);
        const WalkSettings again(programFolder + "/设置.ini");
        QCOMPARE(again.saveFolder(), exportFolder);
        QCOMPARE(again.pace(), PagePace::ThreeSeconds);

        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/" + ProgramHelp::helpPageFileName(),
                            programFolder + "/" + ProgramHelp::helpPageFileName()));
        const QUrl help = ProgramHelp::instructionsAddress(programFolder + "/Vantorel.exe");
        QFile page(help.toLocalFile());
        QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(help.toString()));
        QVERIFY(QString::fromUtf8(page.readAll()).contains("读取页数"));
    }
};

QTEST_MAIN(TestWindowRoad)
#include "test_windowroad.moc"
