#pragma once

#include "common/AppError.h"

#include <QByteArray>
#include <QString>
#include <vector>

// What the checkable draw's files share (docs/draw-format.md): their first lines, the rule's marker inside a
// 公示, and how floors and the public value's digits are written.
namespace PublicDraw::Text {

inline const QString ruleHeading = QStringLiteral("Vantorel 公开抽奖规则 v1");
inline const QString announcementHeading = QStringLiteral("Vantorel 抽奖公示 v1");
inline const QString ruleMarker = QStringLiteral("--- 规则 ---");
inline const QByteArray listHeader = "编号,候选,楼层,回复日期,回复内容\n";

// A file that does not read as the format says: what the user gave is wrong.
inline AppError unreadable(const QString &what)
{
    return AppError(what, ErrorKind::Usage);
}

// Floors in decimal, one space between them: "8 9".
QString floorsText(const std::vector<int> &floors);
// The public value's decimal digits, in order ("上证 3258.46" gives "325846").
QString digitsOf(const QString &value);
// A published file's bytes, written through a safe save; FileError naming the file.
void writeWhole(const QString &path, const QByteArray &bytes);

} // namespace PublicDraw::Text
