#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class ADOConnection;

// Who walks a thread: one process at a time, whichever program it is (the window or the command line),
// recorded in the program's own table vantorel_walk_lock beside `data`. The holder writes a heartbeat while it
// walks; a holder whose heartbeat is older than staleAfterSeconds, or whose process is gone from this machine,
// holds nothing any more, so a crashed walker never blocks a thread for ever.
class WalkLock
{
public:
    struct Holder
    {
        qint64 pid = 0;
        QString host;
        QString program;
        QDateTime heartbeat; // UTC
    };

    static constexpr int heartbeatSeconds = 10;
    static constexpr int staleAfterSeconds = 60;

    WalkLock(ADOConnection &connection, QString thread, QString program);
    ~WalkLock();
    WalkLock(const WalkLock &) = delete;
    WalkLock &operator=(const WalkLock &) = delete;

    // Takes the thread; the live holder that keeps it from this process when it cannot (nothing taken then).
    // A database that cannot be written throws AppError.
    std::optional<Holder> acquire();
    bool held() const { return m_held; }
    // Writes the heartbeat when it is due; never inside a transaction of the connection (it waits for the
    // next call then). Errors are left for the walk's own writes to report.
    void beat();
    void release();

    // The live holder of any thread that is not this process, if any.
    static std::optional<Holder> anyOtherHolder(ADOConnection &connection);
    // "<thread> 正由另一个程序统计(vantorel-cli，进程 123，主机 h)，请等它结束后再试。"
    static QString refusal(const QString &thread, const Holder &holder);

private:
    ADOConnection &m_connection;
    QString m_thread;
    QString m_program;
    bool m_held = false;
    qint64 m_lastBeatMs = 0;
};
