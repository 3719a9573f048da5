#include "store/ADOConnection.h"

#include "common/AppError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <sqlite3.h>

namespace {
// A concurrent writer makes a statement wait this long before it fails as locked.
constexpr int busyTimeoutMs = 5000;
}

ADOConnection::ADOConnection(QString name) : m_connectionName(std::move(name))
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
}

ADOConnection::~ADOConnection()
{
    close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ADOConnection::setDatabaseFile(const QString &path)
{
    close();
    m_path = path;
}

void ADOConnection::open()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        return;
    // mode=rw: a missing file is an error; the program never creates its database.
    QUrl url = QUrl::fromLocalFile(m_path);
    url.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(url.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (m_path.isEmpty() || !db.open())
        throw AppError(db.lastError().driverText().isEmpty() ? QStringLiteral("unable to open database file")
                                                             : db.lastError().text().trimmed());
    // Write-ahead log with normal syncing: a posted reply is in the file once its statement returns,
    // and survives the program being killed; readers elsewhere are not blocked by our writes.
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
}

bool ADOConnection::connected() const
{
    return database().isOpen();
}

void ADOConnection::close()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
}

QSqlDatabase ADOConnection::database() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

sqlite3 *ADOConnection::handle() const
{
    const QVariant v = database().driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}
