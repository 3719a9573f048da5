#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

// Every modal question and message of the window goes through here, so tests can answer them.
class UserPrompts
{
public:
    virtual ~UserPrompts() = default;
    // The default error report: error icon, one OK button.
    virtual void showError(QWidget *parent, const QString &caption, const QString &text) = 0;
    // An exclamation box with one OK button.
    virtual void showWarning(QWidget *parent, const QString &caption, const QString &text) = 0;
    // OK and Cancel; true for OK.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // A save dialog; filter is "description|pattern" pairs joined by '|'. Nothing when cancelled.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &filter, const QString &defaultName) = 0;
};

// The real boxes and dialogs.
class DesktopPrompts : public UserPrompts
{
public:
    void showError(QWidget *parent, const QString &caption, const QString &text) override;
    void showWarning(QWidget *parent, const QString &caption, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    std::optional<QString> saveFileName(QWidget *parent, const QString &filter, const QString &defaultName) override;

    // "description|pattern" pairs as the file dialog takes them: "description (pattern)".
    static QStringList dialogNameFilters(const QString &filter);
};
