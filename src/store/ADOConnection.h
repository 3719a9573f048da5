#pragma once

#include <QString>

struct sqlite3;

// The connection to the reply database file, through SQLite's own interface. Setting the file opens
// nothing; the first use does.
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
    bool connected() const { return m_db != nullptr; }
    void close();

    // Whether this user may change the open file: SQLite opens a file it may not write read-only, and a folder
    // it may not write (Program Files on Windows) takes no journal; both leave reading working.
    bool writable() const { return m_writable; }
    // Throws a DatabaseError naming the folder when the file opens but cannot be changed.
    void requireWritable();
    // "数据库 <file> 不能写入：…" naming the file's folder, or the file where the file itself is read-only, and
    // what to do about it; the window shows it on start too.
    QString unwritableMessage() const;

    // The open database; nullptr while closed.
    sqlite3 *handle() const { return m_db; }

private:
    QString m_name;
    QString m_path;
    sqlite3 *m_db = nullptr;
    bool m_writable = false;
    bool m_folderWritable = true; // as found on opening: a read-only file in a folder that takes files
};
