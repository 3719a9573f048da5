// The window's road on Windows: sign in, read the page count, walk the demo forum, export a workbook and a CSV
// file into a folder named in Chinese; the whole table compared. The files' cells are held against the Debian
// build's by cli_against_debian.
#include "support/DemoForumProcess.h"
#include "support/DemoReplies.h"
#include "support/WindowFixture.h"

#include <QAction>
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
};

QTEST_MAIN(TestWindowRoad)
#include "test_windowroad.moc"
