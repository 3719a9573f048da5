#pragma once

#include <QString>
#include <optional>

class QWidget;
class UserPrompts;

// 截止时间…: asks for a thread's deadline ("YYYY-MM-DD HH:MM", empty for none). The text to keep
// ("YYYY-MM-DD HH:MM:SS", empty for none), or nothing where the user cancelled or typed what does not read
// (said in a warning).
std::optional<QString> askDeadline(UserPrompts &prompts, QWidget *parent, const QString &title, const QString &current);
