/*
 * Asks for a deadline, checks what was typed and brings it into the one form that is kept, with
 * seconds.
 */
#include "app/DeadlinePrompt.h"

#include "app/UserPrompts.h"
#include "harvest/UpdateSchedule.h"

std::optional<QString> askDeadline(UserPrompts &prompts, QWidget *parent, const QString &title, const QString &current)
{
    const std::optional<QString> answer = prompts.askText(
        parent, QStringLiteral("截止时间"),
        QStringLiteral("截止时间（YYYY-MM-DD HH:MM，空为不限；现在：%1）：").arg(current.isEmpty() ? QStringLiteral("不限") : current));
    if (!answer)
        return std::nullopt;
    const QDateTime deadline = UpdateSchedule::readTime(*answer);
    // A blank answer does not read as a time either, but it means no deadline, so only other text
    // gets the warning.
    if (!answer->trimmed().isEmpty() && !deadline.isValid()) {
        prompts.showWarning(parent, title, QStringLiteral("截止时间写作 YYYY-MM-DD HH:MM：%1").arg(*answer));
        return std::nullopt;
    }
    // The empty string clears the deadline, unlike nullopt, which leaves the caller with no
    // answer.
    return deadline.isValid() ? deadline.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}
