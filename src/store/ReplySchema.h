#pragma once

#include <QString>

// The reply table as the program reads and writes it.
namespace ReplySchema {

inline const QString tableName = QStringLiteral("data");
inline const QString floorColumn = QStringLiteral("楼层");
inline const QString userColumn = QStringLiteral("用户名");
inline const QString contentColumn = QStringLiteral("回复内容");
inline const QString dateColumn = QStringLiteral("回复日期");

// The statement that makes an empty reply table (used by the build, never by the program).
QString createTableSql();

// "楼主" for 0, otherwise the number followed by "楼" (so -1 gives "-1楼").
QString floorLabel(int floorNo);

} // namespace ReplySchema
