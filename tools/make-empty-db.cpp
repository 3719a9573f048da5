// Puts an empty reply database at the given path unless a file is already there.
#include "store/ReplySchema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-empty-db PATH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (QFileInfo::exists(path))
        return 0;
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make-empty-db"));
        db.setDatabaseName(path);
        QSqlQuery query(db);
        if (!db.open() || !query.exec(ReplySchema::createTableSql())) {
            std::fprintf(stderr, "make-empty-db: %s\n", qPrintable(db.lastError().text() + query.lastError().text()));
            status = 1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make-empty-db"));
    return status;
}
