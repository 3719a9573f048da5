#pragma once

#include "common/Gbk.h"
#include "store/ReplySchema.h"

#include <QString>
#include <QStringList>

// The rows a walk stores from the demo forum's made-up replies, as "label|user|content|date".
inline const QStringList demoUsers{"张三", "李四", "王五", "赵六", "小明", "alice"};

inline QString demoTime(int floor)
{
    return QStringLiteral("2008-05-06 %1:%2:00")
        .arg(8 + (floor / 60) % 12, 2, 10, QLatin1Char('0'))
        .arg(floor % 60, 2, 10, QLatin1Char('0'));
}

// The stored content is the first 50 bytes of the reply's line, trimmed.
inline QString storedText(const QString &line)
{
    return Gbk::decode(Gbk::encode(line).left(50)).trimmed();
}

inline QString label(int floorNo)
{
    return ReplySchema::floorLabel(floorNo);
}

// The row the walk stores for the forum's made-up reply number floor, under a label.
inline QString made(int floor, int floorNo)
{
    const QString line = QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。").arg(floor);
    return QStringList{label(floorNo), demoUsers.at(floor % demoUsers.size()), storedText(line), demoTime(floor)}.join(u'|');
}

// Made-up replies from..to, each under its own floor number as label.
inline QStringList madeRange(int from, int to)
{
    QStringList rows;
    for (int floor = from; floor <= to; ++floor)
        rows << made(floor, floor);
    return rows;
}

// The label of the demo thread's reply n (0: its first post) on a forum that counts its first post as 1, as Discuz!
// X does: 楼主, then 2楼 for 沙发 and on.
inline QString countedFromOne(int n)
{
    return label(n == 0 ? 0 : n + 1);
}

// The rows the Discuz! X demo thread's first count made-up replies are stored as: the forum's floors, the words cut
// to 50 GBK bytes (a character cut in two dropped: 25 characters with a one-digit floor, 26 with two).
inline QStringList discuzRows(int count)
{
    QStringList rows;
    for (int floor = 0; floor < count; ++floor) {
        const QString text = QStringLiteral("第%1楼的回复：今天天气很好，我们一起去公园散步吧，顺便聊聊这个帖子。").arg(floor);
        rows << QStringList{countedFromOne(floor), demoUsers.at(floor % 6), text.left(floor < 10 ? 25 : 26), demoTime(floor)}.join(u'|');
    }
    return rows;
}
