#include "app/UserPrompts.h"

#include "app/DrawRuleDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMessageBox>
#include <QPushButton>

namespace {
constexpr qsizetype longestShownLine = 80;
constexpr qsizetype mostShownLines = 12;
}

QStringList DesktopPrompts::dialogNameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = u'(' + parts[i + 1] + u')';
        // A description that names its pattern already is shown as it stands.
        filters << (parts[i].endsWith(pattern) ? parts[i] : parts[i] + u' ' + pattern);
    }
    return filters;
}

QStringList DesktopPrompts::filtersHoldingName(QStringList filters, const QString &name)
{
    // A system's dialog appends the filter's first suffix to a name no pattern of it holds ("list.htm.html").
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || filters.isEmpty())
        return filters;
    QString &first = filters.first();
    const qsizetype open = first.lastIndexOf(u'(');
    const qsizetype close = first.lastIndexOf(u')');
    if (open < 0 || close < open)
        return filters;
    const QString pattern = QStringLiteral("*.") + suffix;
    if (!first.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts).contains(pattern, Qt::CaseInsensitive))
        first.insert(open + 1, pattern + u' ');
    return filters;
}

QString DesktopPrompts::boundedText(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        QString rest = line;
        while (rest.size() > longestShownLine) {
            lines << rest.left(longestShownLine);
            rest.remove(0, longestShownLine);
        }
        lines << rest;
    }
    if (lines.size() > mostShownLines) {
        lines.resize(mostShownLines);
        lines.last() = QStringLiteral("…");
    }
    return lines.join(u'\n');
}

std::unique_ptr<QMessageBox> DesktopPrompts::messageBox(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &caption, const QString &text)
{
    // Texts from the forum or the database are shown as they stand, never as markup, and never larger
    // than the screen.
    auto box = std::make_unique<QMessageBox>(icon, caption, boundedText(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void DesktopPrompts::showError(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Critical, caption, text)->exec();
}

void DesktopPrompts::showWarning(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Warning, caption, text)->exec();
}

bool DesktopPrompts::confirm(QWidget *parent, const QString &text)
{
    const auto box = messageBox(parent, QMessageBox::Question, QString(), text);
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    return box->exec() == QMessageBox::Ok;
}

int DesktopPrompts::choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &buttons,
                           int defaultButton)
{
    const auto box = messageBox(parent, QMessageBox::Question, caption, text);
    box->setStandardButtons(QMessageBox::NoButton);
    QList<QAbstractButton *> made;
    for (const QString &label : buttons)
        made << box->addButton(label, QMessageBox::AcceptRole);
    if (defaultButton >= 0 && defaultButton < made.size()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(made[defaultButton]));
        box->setEscapeButton(made[defaultButton]);
    }
    box->exec();
    const qsizetype chosen = made.indexOf(box->clickedButton());
    return chosen >= 0 ? int(chosen) : defaultButton;
}

void DesktopPrompts::showInformation(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Information, caption, text)->exec();
}

std::optional<QString> DesktopPrompts::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    const QString path = QFileDialog::getOpenFileName(parent, caption, QString(), dialogNameFilters(filter).join(QStringLiteral(";;")));
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> DesktopPrompts::folderToWrite(QWidget *parent, const QString &caption)
{
    const QString folder = QFileDialog::getExistingDirectory(parent, caption);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

std::optional<QString> DesktopPrompts::askText(QWidget *parent, const QString &caption, const QString &label)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(parent, caption, label, QLineEdit::Normal, QString(), &accepted);
    return accepted ? std::optional<QString>(text) : std::nullopt;
}

std::optional<PublicDraw::Rule> DesktopPrompts::askDrawRule(QWidget *parent, const PublicDraw::Rule &proposal,
                                                            const QStringList &threads)
{
    DrawRuleDialog dialog(proposal, threads, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.rule();
}

std::optional<QString> DesktopPrompts::saveFileName(QWidget *parent, const QString &filter, const QString &defaultName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filtersHoldingName(dialogNameFilters(filter), defaultName));
    dialog.selectFile(defaultName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void UserPrompts::keepSaveFolderIn(std::function<QString()> load, std::function<void(const QString &)> save)
{
    m_loadFolder = std::move(load);
    m_saveFolderTo = std::move(save);
}

QString UserPrompts::nearestFolderThere(const QString &folder)
{
    // An account without a documents folder (a fresh one, before a desktop makes it): the dialog would show the
    // missing part of the path as the file's name.
    QDir dir(folder.isEmpty() ? QDir::homePath() : QDir(folder).absolutePath());
    while (!dir.exists() && !dir.isRoot()) {
        if (!dir.cdUp())
            break;
    }
    return dir.exists() ? dir.absolutePath() : QDir::homePath();
}

std::optional<QString> UserPrompts::fileToWrite(QWidget *parent, const QString &filter, const QString &name)
{
    QString folder = m_loadFolder ? m_loadFolder() : m_saveFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = nearestFolderThere(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    for (;;) {
        const std::optional<QString> chosen = saveFileName(parent, filter, QDir(folder).filePath(name));
        if (!chosen)
            return std::nullopt;
        // A name without a folder is taken in the folder offered, never in the program's working folder.
        const QFileInfo file(QDir(folder).filePath(*chosen));
        if (file.exists()
            && !confirm(parent, QStringLiteral("“%1”已经存在。要替换它吗？").arg(QDir::toNativeSeparators(file.absoluteFilePath()))))
            continue; // another name, or cancel
        m_saveFolder = file.absolutePath();
        if (m_saveFolderTo)
            m_saveFolderTo(m_saveFolder);
        return file.absoluteFilePath();
    }
}
