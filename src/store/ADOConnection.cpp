#include "store/ADOConnection.h"

#include "common/AppError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

namespace {

// The file is opened for writing, and a file can be made in its folder (the journal's place); a scratch file
// asks the system itself, as its access lists and read-only attributes are not all in what a file's
// permissions say.
bool folderTakesFiles(const QString &databaseFile)
{
    QTemporaryFile scratch(QFileInfo(databaseFile).absoluteDir().filePath(QStringLiteral("vantorel-XXXXXX.tmp")));
    return scratch.open();
}

// A concurrent writer makes a statement wait this long before it fails as locked.
constexpr int busyTimeoutMs = 5000;

// Switching a file to the write-ahead log takes it whole for a moment, and SQLite answers busy at once there
// rather than through the busy wait (two programs opening the same new file together): it is tried again for
// as long as a statement would wait.
int runFirstStatement(sqlite3 *db, const char *statement)
{
    QElapsedTimer waited;
    waited.start();
    int status;
    while ((status = sqlite3_exec(db, statement, nullptr, nullptr, nullptr)) == SQLITE_BUSY
           && waited.elapsed() < busyTimeoutMs)
        sqlite3_sleep(10);
    return status;
}
}

ADOConnection::ADOConnection(QString name) : m_name(std::move(name)) {}

ADOConnection::~ADOConnection()
{
    close();
}

void ADOConnection::setDatabaseFile(const QString &path)
{
    close();
    m_path = path;
}

void ADOConnection::open()
{
    if (m_db)
        return;
    // A folder this user cannot write takes no journal, and a file in write-ahead-log mode cannot even be read
    // there the usual way (its shared-memory file cannot be made): it is read as a file nobody changes.
    const bool folderWritable = !m_path.isEmpty() && folderTakesFiles(m_path);
    const QByteArray name = folderWritable || m_path.isEmpty()
        ? m_path.toUtf8()
        : QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toEncoded() + "?immutable=1";
    sqlite3 *db = nullptr;
    // Read and write, never create: the program does not make its database.
    const int status = m_path.isEmpty() ? SQLITE_CANTOPEN
        : folderWritable ? sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                         : sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                           nullptr);
    if (status != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(status));
        sqlite3_close(db);
        throw DatabaseError(message);
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Write-ahead log with normal syncing: a posted reply is in the file once its statement returns,
    // and survives the program being killed; readers elsewhere are not blocked by our writes.
    // The first statement also tells a file that is no database.
    const char *const firstStatement = folderWritable ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL"
                                                      : "SELECT count(*) FROM sqlite_master";
    if (runFirstStatement(db, firstStatement) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        // A read-only file cannot switch its journal; it still reads.
        if (code != SQLITE_READONLY && code != SQLITE_CANTOPEN) {
            sqlite3_close(db);
            throw DatabaseError(message);
        }
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    m_folderWritable = folderWritable;
    m_writable = folderWritable && sqlite3_db_readonly(db, "main") == 0;
    m_db = db;
}

void ADOConnection::requireWritable()
{
    // A file that does not open is left to the step that uses it, which says what is wrong with it.
    try {
        open();
    } catch (const DatabaseError &) {
        return;
    }
    if (!m_writable)
        throw DatabaseError(unwritableMessage());
}

QString ADOConnection::unwritableMessage() const
{
    const QFileInfo file(m_path);
    // Copying the folder keeps a file's read-only mark: each cause has its own remedy.
    if (m_folderWritable)
        return QStringLiteral("数据库 %1 不能写入：这个文件是只读的（%2）。\n"
                              "请去掉它的只读属性（Windows：文件的“属性”里取消“只读”；Debian：chmod u+w），再启动")
            .arg(file.fileName(), QDir::toNativeSeparators(file.absoluteFilePath()));
    return QStringLiteral("数据库 %1 不能写入：这个用户不能在文件夹 %2 里写文件。\n"
                          "请把这个文件夹整个复制到可以写入的地方（例如“文档”），再从那里启动")
        .arg(file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
}

void ADOConnection::close()
{
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_writable = false;
}
