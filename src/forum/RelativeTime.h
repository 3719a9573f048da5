#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Times a forum writes relative to when it answered ("刚刚", "5 分钟前", "半小时前", "3 小时前", "昨天 12:00",
// "前天 08:30", "3 天前"; simplified or traditional), as the forum's wall-clock time. `answered` is when the forum
// answered, in its own wall-clock time. None where the text is no relative time.
std::optional<QDateTime> relativeTime(const QString &text, const QDateTime &answered);
