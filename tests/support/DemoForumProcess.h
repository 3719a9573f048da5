#pragma once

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
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QString threadAddress() const { return base() + QStringLiteral("read/1.html"); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};
