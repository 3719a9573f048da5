#include "forum/RelativeTime.h"

#include <QRegularExpression>

std::optional<QDateTime> relativeTime(const QString &text, const QDateTime &answered)
{
    // The time ends the text; what comes before it (发表于) is passed over.
    const QString said = text.simplified().remove(u' ');
    if (said.endsWith(QStringLiteral("刚刚")) || said.endsWith(QStringLiteral("剛剛")))
        return answered;
    if (said.endsWith(QStringLiteral("半小时前")) || said.endsWith(QStringLiteral("半小時前")))
        return answered.addSecs(-30 * 60);
    // "N 秒前", "N 分钟前", "N 小时前", "N 天前": whole units before the answer.
    static const QRegularExpression ago(QStringLiteral("(?<![0-9])(\\d+)(秒|秒钟|秒鐘|分钟|分鐘|小时|小時|天)前$"));
    if (const QRegularExpressionMatch matched = ago.match(said); matched.hasMatch()) {
        const qint64 count = matched.captured(1).toLongLong();
        const QString unit = matched.captured(2);
        if (unit.startsWith(u'秒'))
            return answered.addSecs(-count);
        if (unit.startsWith(u'分'))
            return answered.addSecs(-count * 60);
        if (unit.startsWith(u'小'))
            return answered.addSecs(-count * 3600);
        return answered.addDays(-count);
    }
    // "昨天 12:00", "前天 08:30": a day before, at the time written.
    static const QRegularExpression day(QStringLiteral("(昨天|前天)(\\d{1,2}):(\\d{2})$"));
    if (const QRegularExpressionMatch matched = day.match(said); matched.hasMatch()) {
        const QTime time(matched.captured(2).toInt(), matched.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
        const int back = matched.captured(1) == QStringLiteral("昨天") ? 1 : 2;
        return QDateTime(answered.date().addDays(-back), time, answered.timeSpec());
    }
    return std::nullopt;
}
