#pragma once

#include "forum/HttpClient.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The demo forum program, started on an ephemeral port for one test.
class DemoForumProcess
{
public:
    explicit DemoForumProcess(const QStringList &arguments = {})
    {
        m_process.setProgram(QStringLiteral(DEMO_FORUM_PROGRAM));
        m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        m_process.start();
        m_process.waitForStarted();
        QByteArray first;
        while (!first.contains('\n') && m_process.waitForReadyRead(5000))
            first += m_process.readAll();
        const qsizetype at = first.indexOf("127.0.0.1:");
        if (at >= 0)
            m_port = first.mid(at + 10).split('/').value(0).toUShort();
    }
    ~DemoForumProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool running() const { return m_port != 0; }
    // The forum goes away: its port refuses connections from now on.
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QString threadAddress() const { return base() + QStringLiteral("read/1.html"); }
    // A change to thread 1 through the forum's admin controls, as members and moderators make them:
    // "grow?n=3", "edit?floor=2&text=…", "delete?floor=4", "block?kind=captcha", "gone", "claim-pages?n=1&from=2".
    void control(const QString &what) const
    {
        HttpClient admin;
        admin.get((base() + QStringLiteral("admin/") + what).toUtf8());
    }
    // Thread pages the forum has served so far.
    int pagesServed() const
    {
        HttpClient http;
        for (const QByteArray &line : http.get((base() + QStringLiteral("stats")).toUtf8()).split('\n')) {
            if (line.startsWith("pages "))
                return line.mid(6).toInt();
        }
        return -1;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
