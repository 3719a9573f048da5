#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// The connection to the reply database file. Setting the file opens nothing; the first use does.
class ADOConnection
{
public:
    explicit ADOConnection(QString name);
    ~ADOConnection();
    ADOConnection(const ADOConnection &) = delete;
    ADOConnection &operator=(const ADOConnection &) = delete;

    void setDatabaseFile(const QString &path);
    const QString &databaseFile() const { return m_path; }

    // Opens the file if needed; a missing or unreadable file raises the engine's error.
    void open();
    bool connected() const;
    void close();

    QSqlDatabase database() const;
    sqlite3 *handle() const;

private:
    QString m_connectionName;
    QString m_path;
};
