/*
 * Builds the Chinese texts a walk shows from the numbers in WalkProgress and SavedWalk. The
 * functions keep no state, and the progress and summary lines share minutesAndSeconds for their
 * times.
 */
#include "harvest/WalkTexts.h"

namespace WalkTexts {

QString minutesAndSeconds(qint64 milliseconds)
{
    // Adding 500 before the division rounds to the nearest second: 59499 ms gives 0:59 and 59500
    // ms gives 1:00.
    const qint64 seconds = (milliseconds + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString progress(const WalkProgress &progress)
{
    QString text = QStringLiteral("已存 %1 条").arg(progress.stored);
    if (progress.skipped > 0)
        text += QStringLiteral("，跳过已存 %1 条").arg(progress.skipped);
    text += QStringLiteral("  用时 %1").arg(minutesAndSeconds(progress.elapsedMs));
    // A negative remaining time means there is no estimate, and the part is left out; zero is
    // still shown.
    if (progress.remainingMs >= 0)
        text += QStringLiteral("  剩余约 %1").arg(minutesAndSeconds(progress.remainingMs));
    return text;
}

QString summary(const WalkProgress &summary)
{
    QString text = QStringLiteral("上次统计：%1 页，存入 %2 条，跳过已存 %3 条")
                       .arg(summary.pagesWalked)
                       .arg(summary.stored)
                       .arg(summary.skipped);
    if (summary.edited > 0)
        text += QStringLiteral("(其中 %1 条被修改过)").arg(summary.edited);
    return text + QStringLiteral("，%1 页没有回复  用时 %2").arg(summary.emptyPages).arg(minutesAndSeconds(summary.elapsedMs));
}

QString retryWait(int page, int seconds, int attempt)
{
    return QStringLiteral("第%1页出错，%2 秒后重试（第 %3 次）").arg(page).arg(seconds).arg(attempt);
}

QString continuationQuestion(const SavedWalk &saved)
{
    // %1 stands twice in the text, and the first arg fills both places with the page.
    return QStringLiteral("这个帖子上次统计到第%1页，表中有它的 %2 条回复。\n继续：从第%1页接着统计，只存新回复。\n"
                          "重新统计：删除它的这些回复，从第1页开始。")
        .arg(saved.start.page)
        .arg(saved.rowsPresent);
}

QStringList continuationAnswers()
{
    return {QStringLiteral("继续"), QStringLiteral("重新统计")};
}

QString pageStarted(int page)
{
    return QStringLiteral("正在统计第%1页").arg(page);
}

} // namespace WalkTexts
