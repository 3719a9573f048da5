#include "support/TempDatabase.h"

#include "store/ReplySchema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <stdexcept>

namespace {

template <typename Work>
void withConnection(const QString &path, Work work)
{
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        work(db);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

TempDatabase::TempDatabase(Make make) : m_dir(std::make_shared<QTemporaryDir>()), m_folder(m_dir->path())
{
    if (make == Make::NoFile)
        return;
    exec(make == Make::WithTable ? QStringList{ReplySchema::createTableSql()} : QStringList{});
}

void TempDatabase::exec(const QStringList &statements) const
{
    withConnection(path(), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        for (const QString &statement : statements) {
            if (!query.exec(statement))
                throw std::runtime_error(query.lastError().text().toStdString());
        }
        if (statements.isEmpty())
            query.exec(QStringLiteral("PRAGMA user_version = 0"));
    });
}

void TempDatabase::addReply(const QString &floor, const QString &user, const QString &content,
                            const QString &date) const
{
    withConnection(path(), [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral("INSERT INTO data VALUES (?, ?, ?, ?)"));
        query.addBindValue(floor);
        query.addBindValue(user);
        query.addBindValue(content);
        query.addBindValue(date.isNull() ? QVariant() : QVariant(date));
        if (!query.exec())
            throw std::runtime_error(query.lastError().text().toStdString());
    });
}

QStringList TempDatabase::rows() const
{
    QStringList result;
    withConnection(path(), [&](QSqlDatabase &db) {
        QSqlQuery query(QStringLiteral("SELECT * FROM data ORDER BY rowid"), db);
        while (query.next()) {
            QStringList cells;
            for (int i = 0; i < 4; ++i)
                cells << query.value(i).toString();
            result << cells.join(u'|');
        }
    });
    return result;
}
