#pragma once

#include "stats/PublicDraw.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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
    // A question with buttons of its own; the index of the button chosen (the default one when closed).
    virtual int choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &buttons,
                       int defaultButton) = 0;
    // An information box with one OK button.
    virtual void showInformation(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A save dialog; filter is "description|pattern" pairs joined by '|'. Nothing when cancelled.
    virtual std::optional<QString> saveFileName(QWidget *parent, const QString &filter, const QString &defaultName) = 0;
    // An open dialog for a file that is there; filter as above. Nothing when cancelled.
    virtual std::optional<QString> openFileName(QWidget *parent, const QString &caption, const QString &filter) = 0;
    // A folder to write files into. Nothing when cancelled.
    virtual std::optional<QString> folderToWrite(QWidget *parent, const QString &caption) = 0;
    // One line of text. Nothing when cancelled.
    virtual std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &label) = 0;
    // The rule of a checkable draw, starting from a proposal; threads are the walked threads to choose from.
    virtual std::optional<PublicDraw::Rule> askDrawRule(QWidget *parent, const PublicDraw::Rule &proposal,
                                                        const QStringList &threads) = 0;
    // The browser's session with the forum: a Cookie header pasted (never shown as typed) or a cookies.txt file's
    // content, and whether to keep it in the system's credential store. Nothing when cancelled.
    struct BrowserSessionGiven
    {
        QByteArray text;
        bool keep = false;
    };
    virtual std::optional<BrowserSessionGiven> browserCookies(QWidget *parent) = 0;

    // Asks for a file to write, as every export and the chart do: the dialog opens in the folder saved to last
    // (the documents folder the first time) with the name offered; a file that is there is replaced only once
    // the user confirms it. Nothing when cancelled.
    std::optional<QString> fileToWrite(QWidget *parent, const QString &filter, const QString &name);
    // The folder, or the nearest one above it that is there (the home folder at worst).
    static QString nearestFolderThere(const QString &folder);
    // Where the folder saved to last is kept (the program's settings); without one it lasts while the program runs.
    void keepSaveFolderIn(std::function<QString()> load, std::function<void(const QString &)> save);

private:
    QString m_saveFolder;
    std::function<QString()> m_loadFolder;
    std::function<void(const QString &)> m_saveFolderTo;
};

// The real boxes and dialogs.
class DesktopPrompts : public UserPrompts
{
public:
    void showError(QWidget *parent, const QString &caption, const QString &text) override;
    void showWarning(QWidget *parent, const QString &caption, const QString &text) override;
    bool confirm(QWidget *parent, const QString &text) override;
    int choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &buttons,
               int defaultButton) override;
    void showInformation(QWidget *parent, const QString &caption, const QString &text) override;
    std::optional<QString> saveFileName(QWidget *parent, const QString &filter, const QString &defaultName) override;
    std::optional<QString> openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    std::optional<QString> folderToWrite(QWidget *parent, const QString &caption) override;
    std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &label) override;
    std::optional<PublicDraw::Rule> askDrawRule(QWidget *parent, const PublicDraw::Rule &proposal,
                                                const QStringList &threads) override;
    std::optional<BrowserSessionGiven> browserCookies(QWidget *parent) override;

    // "description|pattern" pairs as the file dialog takes them: "description (pattern)", or the description
    // alone where it ends with the pattern in parentheses.
    static QStringList dialogNameFilters(const QString &filter);
    // The filters with the offered name's suffix among the first one's patterns, so that no dialog appends
    // another suffix to the name offered: "HTML File(*.html)" offering list.htm is "HTML File(*.htm *.html)".
    static QStringList filtersHoldingName(QStringList filters, const QString &name);
    // The box every message is shown in: plain text, cut to lines and a line count that fit a screen.
    static std::unique_ptr<QMessageBox> messageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption,
                                                   const QString &text);
    static QString boundedText(const QString &text);
};
