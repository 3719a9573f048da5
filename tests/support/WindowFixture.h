#pragma once

#include "app/Unit1.h"
#include "forum/HttpClient.h"
#include "store/ADOConnection.h"
#include "store/ADODataSet.h"
#include "store/WalkStore.h"
#include "harvest/WalkSettings.h"
#include "support/RecordingPrompts.h"
#include "support/TempDatabase.h"

#include <QPlainTextEdit>
#include <QTest>
#include <memory>

// The main window with its real client, connection and data set, over a database in a temporary folder.
struct WindowFixture
{
    explicit WindowFixture(TempDatabase::Make make = TempDatabase::Make::WithTable)
        : ownDb(std::make_shared<TempDatabase>(make)), db(*ownDb), query(QStringLiteral("ADOQuery1"), &connection),
          settings(db.folder() + QStringLiteral("/settings.ini")),
          form(std::make_unique<TForm1>(http, connection, query, prompts, walkStore, settings, db.programFile()))
    {
        http.setReadTimeoutSeconds(5);
    }
    // A window over the database of an earlier one: a new run of the program beside the same data.mdb.
    explicit WindowFixture(std::shared_ptr<TempDatabase> shared)
        : ownDb(std::move(shared)), db(*ownDb), query(QStringLiteral("ADOQuery1"), &connection),
          settings(db.folder() + QStringLiteral("/settings.ini")),
          form(std::make_unique<TForm1>(http, connection, query, prompts, walkStore, settings, db.programFile()))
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
