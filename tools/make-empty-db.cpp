// Puts an empty reply database at the given path unless a file is already there.
#include "store/ReplySchema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments(); // Unicode paths on every system
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make-empty-db PATH\n");
        return 2;
    }
    const QString path = arguments.at(1);
    if (QFileInfo::exists(path))
        return 0;
    sqlite3 *db = nullptr;
    int status = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (status == SQLITE_OK)
        status = sqlite3_exec(db, ReplySchema::createTableSql().toUtf8().constData(), nullptr, nullptr, nullptr);
    if (status != SQLITE_OK)
        std::fprintf(stderr, "make-empty-db: %s\n", db ? sqlite3_errmsg(db) : sqlite3_errstr(status));
    sqlite3_close(db);
    return status == SQLITE_OK ? 0 : 1;
}
