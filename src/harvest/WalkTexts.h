#pragma once

#include "harvest/ThreadWalk.h"

#include <QString>
#include <QStringList>

// What the window shows of a walk: the status bar's progress and summary, a retry's wait, and the question
// that offers to go on with a thread's saved progress.
namespace WalkTexts {

// "m:ss", rounded to the second.
QString minutesAndSeconds(qint64 milliseconds);
// "已存 12 条，跳过已存 3 条  用时 0:05  剩余约 0:20"
QString progress(const WalkProgress &progress);
// "上次统计：3 页，存入 30 条，跳过已存 0 条，0 页没有回复  用时 0:01"
QString summary(const WalkProgress &summary);
QString retryWait(int page, int seconds, int attempt);
// "正在统计第3页": the log's line when a page's walk begins.
QString pageStarted(int page);
// The question "读取页数" asks about saved progress, and its answers: 继续 (0) and 重新统计 (1).
QString continuationQuestion(const SavedWalk &saved);
QStringList continuationAnswers();

} // namespace WalkTexts
