#pragma once

#include "app/FormLook.h"
#include "app/Unit1.h"
#include "harvest/ThreadWalk.h"
#include "forum/HttpClient.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/WalkStore.h"
#include "harvest/WalkSettings.h"
#include "support/RecordingPrompts.h"
#include "support/TempDatabase.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

// The main window with its real client, connection and data set, over a database in a temporary folder.
struct WindowFixture
{
    explicit WindowFixture(TempDatabase::Make make = TempDatabase::Make::WithTable)
        : WindowFixture(std::make_shared<TempDatabase>(make))
    {
    }
    // A window over the database of an earlier one: a new run of the program beside the same data.mdb.
    explicit WindowFixture(std::shared_ptr<TempDatabase> shared)
        : ownDb(std::move(shared)), db(*ownDb), query(QStringLiteral("ADOQuery1"), &connection),
          settings(db.folder() + QStringLiteral("/settings.ini")),
          form((registerFontStandIns(),
                std::make_unique<TForm1>(http, connection, query, prompts, walkStore, settings, db.programFile())))
    {
        http.setReadTimeoutSeconds(5);
    }
    ~WindowFixture() { form.reset(); }

    bool showAndActivate()
    {
        form->show();
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get()))
            return false;
        QTest::qWait(20);
        return true;
    }
    template <typename T>
    T *child(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    // "读取页数" on the address, with the pause shortened, until the operation has ended.
    void readPageCount(const QString &address)
    {
        form->setPageCountPause(10);
        child<QLineEdit>("Edit5")->setText(address);
        QTest::mouseClick(child<QPushButton>("BitBtn4"), Qt::LeftButton);
        QTRY_VERIFY(!form->operationRunning());
    }
    // "开始统计", until the walk has ended.
    void harvest()
    {
        QTest::mouseClick(child<QPushButton>("BitBtn2"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!form->operationRunning(), 30000);
    }
    void click(const char *button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    QStringList logLines() const
    {
        const QString text = child<QPlainTextEdit>("Memo1")->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    std::shared_ptr<TempDatabase> ownDb;
    TempDatabase &db;
    HttpClient http;
    ADOConnection connection{QStringLiteral("ADOConnection1")};
    ADODataSet query;
    WalkStore walkStore{connection};
    RecordingPrompts prompts;
    WalkSettings settings;
    std::unique_ptr<TForm1> form;
};
