#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A reply database file in a temporary folder, made with the same schema the build uses.
class TempDatabase
{
public:
    enum class Make { WithTable, Empty, NoFile };
    explicit TempDatabase(Make make = Make::WithTable);
    // The database in a folder the caller keeps (a benchmark's table made beforehand); nothing is made.
    static TempDatabase inFolder(const QString &folder) { return TempDatabase(folder); }

    QString folder() const { return m_folder; }
    QString path() const { return m_folder + QStringLiteral("/data.mdb"); }
    // A path of a program file in the same folder (the program finds its database beside it).
    QString programFile() const { return m_folder + QStringLiteral("/Vantorel"); }

    // Runs statements on the file through a connection of its own (as another program would).
    void exec(const QStringList &statements) const;
    void addReply(const QString &floor, const QString &user, const QString &content, const QString &date) const;
    // Every row as "floor|user|content|date", in rowid order.
    QStringList rows() const;
    // What a query gives, a row a line, its columns joined by the separator (NULL as an empty cell).
    QStringList query(const QString &sql, QChar separator = u'|') const;

private:
    explicit TempDatabase(const QString &folder) : m_folder(folder) {}

    std::shared_ptr<QTemporaryDir> m_dir; // none where the caller keeps the folder
    QString m_folder;
};
