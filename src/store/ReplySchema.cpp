#include "store/ReplySchema.h"

namespace ReplySchema {

QString createTableSql()
{
    // Dates are kept as 'YYYY-MM-DD HH:MM:SS' text so that any SQLite tool reads them.
    return QStringLiteral("CREATE TABLE \"%1\" (\"%2\" TEXT, \"%3\" TEXT, \"%4\" TEXT, \"%5\" DATETIME)")
        .arg(tableName, floorColumn, userColumn, contentColumn, dateColumn);
}

QString floorLabel(int floorNo)
{
    if (floorNo == 0)
        return QStringLiteral("楼主");
    return QString::number(floorNo) + QStringLiteral("楼");
}

} // namespace ReplySchema
