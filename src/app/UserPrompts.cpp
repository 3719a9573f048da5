/*
 * Shows the desktop's modal boxes and dialogs, and holds the shared routine that picks a file to
 * write. Message boxes all come from messageBox, which bounds the text before it is shown; confirm
 * and choose then swap in their own buttons. Dialogs that return an optional give nullopt on
 * cancel. fileToWrite belongs to the base class and reaches the user only through the virtual
 * saveFileName and confirm, so another implementation's answers pass through the same folder and
 * replacement rules.
 */
#include "app/UserPrompts.h"

#include "app/DrawRuleDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QStandardPaths>
#include <QMessageBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Counted in QChar units, not in pixels or words, so a cut can fall inside a word.
constexpr qsizetype longestShownLine = 80;
// Counted after long lines are cut, with the closing ellipsis line included.
constexpr qsizetype mostShownLines = 12;
}

// Reads the parts two by two: "HTML File|*.html" becomes "HTML File (*.html)", while "Text
// (*.txt)|*.txt" stays "Text (*.txt)".
QStringList DesktopPrompts::dialogNameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // The bound needs a pattern after each description, so an odd part at the end is dropped, and
    // an empty filter, which splits into one empty part, gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = u'(' + parts[i + 1] + u')';
        // A description that names its pattern already is shown as it stands.
        filters << (parts[i].endsWith(pattern) ? parts[i] : parts[i] + u' ' + pattern);
    }
    return filters;
}

// Only the first filter is changed. A name without a suffix, or a first filter without a closed
// pair of parentheses, leaves the list as it came.
QStringList DesktopPrompts::filtersHoldingName(QStringList filters, const QString &name)
{
    // A system's dialog appends the filter's first suffix to a name no pattern of it holds ("list.htm.html").
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || filters.isEmpty())
        return filters;
    QString &first = filters.first();
    // Searching from the end finds the pattern list even where the description has parentheses of
    // its own.
    const qsizetype open = first.lastIndexOf(u'(');
    const qsizetype close = first.lastIndexOf(u')');
    if (open < 0 || close < open)
        return filters;
    const QString pattern = QStringLiteral("*.") + suffix;
    // Whole patterns are compared, ignoring case: LIST.HTML matches *.html and adds nothing,
    // whereas list.htm does not match it. The new pattern goes in front, which makes its suffix
    // the first one.
    if (!first.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts).contains(pattern, Qt::CaseInsensitive))
        first.insert(open + 1, pattern + u' ');
    return filters;
}

// Cuts each line into pieces of at most 80, then limits the number of pieces: a line of 200
// becomes 80, 80 and 40, and one of exactly 80 stays whole.
QString DesktopPrompts::boundedText(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        QString rest = line;
        while (rest.size() > longestShownLine) {
            lines << rest.left(longestShownLine);
            rest.remove(0, longestShownLine);
        }
        // Added even when empty, so blank lines in the text survive.
        lines << rest;
    }
    // The twelfth line is overwritten by the ellipsis, so 13 lines show as the first 11 and "…".
    if (lines.size() > mostShownLines) {
        lines.resize(mostShownLines);
        lines.last() = QStringLiteral("…");
    }
    return lines.join(u'\n');
}

// Returns the box before it is run, with a single OK button, so that callers can still change the
// buttons. The caller owns it through the unique_ptr, although it also has a parent. The caption
// is not bounded.
std::unique_ptr<QMessageBox> DesktopPrompts::messageBox(QWidget *parent, QMessageBox::Icon icon,
                                                        const QString &caption, const QString &text)
{
    // Texts from the forum or the database are shown as they stand, never as markup, and never larger
    // than the screen.
    auto box = std::make_unique<QMessageBox>(icon, caption, boundedText(text), QMessageBox::Ok, parent);
    // The default, Qt::AutoText, would render a text that looks like HTML.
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
    // Enter alone therefore declines, and so does closing the box, since only OK counts as true.
    box->setDefaultButton(QMessageBox::Cancel);
    return box->exec() == QMessageBox::Ok;
}

// Returns a position in the given buttons, whatever order the platform lays them out in, because
// the clicked button is looked up in the list of those made here.
int DesktopPrompts::choose(QWidget *parent, const QString &caption, const QString &text, const QStringList &buttons,
                           int defaultButton)
{
    const auto box = messageBox(parent, QMessageBox::Question, caption, text);
    // Removes the OK button that messageBox put in.
    box->setStandardButtons(QMessageBox::NoButton);
    QList<QAbstractButton *> made;
    for (const QString &label : buttons)
        made << box->addButton(label, QMessageBox::AcceptRole);
    if (defaultButton >= 0 && defaultButton < made.size()) {
        box->setDefaultButton(qobject_cast<QPushButton *>(made[defaultButton]));
        // All the buttons share one role, so Qt cannot tell by itself which one Escape or closing
        // the box stands for.
        box->setEscapeButton(made[defaultButton]);
    }
    box->exec();
    const qsizetype chosen = made.indexOf(box->clickedButton());
    // Where the clicked button is not in the list, indexOf gives -1 and the caller gets
    // defaultButton back unchanged, even if it is out of range.
    return chosen >= 0 ? int(chosen) : defaultButton;
}

void DesktopPrompts::showInformation(QWidget *parent, const QString &caption, const QString &text)
{
    messageBox(parent, QMessageBox::Information, caption, text)->exec();
}

std::optional<QString> DesktopPrompts::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    // QFileDialog takes several filters in one string, separated by ";;".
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
    // The flag, not the text, decides: OK on an empty field returns an empty string, which differs
    // from cancel.
    return accepted ? std::optional<QString>(text) : std::nullopt;
}

// Returns the pasted header or the chosen file's content as raw bytes, without telling the caller
// which it was. Nothing comes back on cancel, on OK with neither given, or when the file does not
// open.
std::optional<UserPrompts::BrowserSessionGiven> DesktopPrompts::browserCookies(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("BrowserSessionDialog"));
    dialog.setWindowTitle(QStringLiteral("用浏览器的登录"));
    auto *about = new QLabel(QStringLiteral("在浏览器里登录论坛，打开帖子，按 F12 打开开发者工具，在“网络”里点帖子页的请求，"
                                            "把请求头 Cookie 的值贴在下面；或者选浏览器扩展导出的 cookies.txt 文件。"
                                            "Cookie 只发给它自己的网站，不写进日志、设置或数据库；不选“记住”时程序关掉就忘了。"),
                             &dialog);
    about->setWordWrap(true);
    auto *header = new QLineEdit(&dialog);
    header->setObjectName(QStringLiteral("CookieHeaderEdit"));
    header->setEchoMode(QLineEdit::Password); // a session is a secret: not shown on the screen
    header->setPlaceholderText(QStringLiteral("Cookie: …"));
    QString chosenFile;
    auto *fileLabel = new QLabel(&dialog);
    auto *fileButton = new QPushButton(QStringLiteral("选 cookies.txt 文件…"), &dialog);
    // The lambda captures locals by reference. That holds because exec() runs inside this
    // function, so they are alive whenever the button can be clicked.
    QObject::connect(fileButton, &QPushButton::clicked, &dialog, [&] {
        const QString file = QFileDialog::getOpenFileName(&dialog, QStringLiteral("cookies.txt"), QString(),
                                                          QStringLiteral("cookies.txt (*.txt);;所有文件 (*)"));
        if (file.isEmpty())
            return;
        chosenFile = file;
        // A pasted header takes precedence when the dialog is accepted, so it has to go for the
        // file chosen after it to count.
        header->clear();
        fileLabel->setText(QFileInfo(file).fileName());
    });
    auto *keep = new QCheckBox(QStringLiteral("记住这个论坛的登录（存在系统的密码库里，下次自动用）"), &dialog);
    keep->setObjectName(QStringLiteral("KeepSessionCheck"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileButton);
    fileRow->addWidget(fileLabel, 1);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(about);
    layout->addWidget(header);
    layout->addLayout(fileRow);
    layout->addWidget(keep);
    layout->addWidget(buttons);
    dialog.resize(520, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    if (!header->text().trimmed().isEmpty())
        return BrowserSessionGiven{header->text().toUtf8(), keep->isChecked()};
    // The file is read only now, after OK; the button handler merely remembers its path.
    QFile file(chosenFile);
    if (chosenFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return BrowserSessionGiven{file.readAll(), keep->isChecked()};
}

std::optional<PublicDraw::Rule> DesktopPrompts::askDrawRule(QWidget *parent, const PublicDraw::Rule &proposal,
                                                            const QStringList &threads)
{
    DrawRuleDialog dialog(proposal, threads, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.rule();
}

// Asks for a name without asking about replacement. defaultName may carry a folder, as it does
// from fileToWrite, and the dialog then opens there.
std::optional<QString> DesktopPrompts::saveFileName(QWidget *parent, const QString &filter, const QString &defaultName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filtersHoldingName(dialogNameFilters(filter), defaultName));
    dialog.selectFile(defaultName);
    // fileToWrite asks that question itself through confirm; without this option the user could be
    // asked twice.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Either function may be empty, as fileToWrite tests each before calling it. Once load is set, its
// answer is used instead of m_saveFolder.
void UserPrompts::keepSaveFolderIn(std::function<QString()> load, std::function<void(const QString &)> save)
{
    m_loadFolder = std::move(load);
    m_saveFolderTo = std::move(save);
}

// An empty folder starts at the home folder, and a relative one is made absolute so that it has
// parents to climb to. With /home/u there but /home/u/Documents missing, one step up gives
// /home/u.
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

// Returns an absolute path the user has settled on; writing the file is left to the caller.
std::optional<QString> UserPrompts::fileToWrite(QWidget *parent, const QString &filter, const QString &name)
{
    QString folder = m_loadFolder ? m_loadFolder() : m_saveFolder;
    // A remembered folder may have been deleted since, or its path may now be a file.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = nearestFolderThere(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Only a declined replacement starts another round, with the same folder and name offered
    // again.
    for (;;) {
        const std::optional<QString> chosen = saveFileName(parent, filter, QDir(folder).filePath(name));
        if (!chosen)
            return std::nullopt;
        // A name without a folder is taken in the folder offered, never in the program's working folder.
        const QFileInfo file(QDir(folder).filePath(*chosen));
        if (file.exists()
            && !confirm(parent, QStringLiteral("“%1”已经存在。要替换它吗？").arg(QDir::toNativeSeparators(file.absoluteFilePath()))))
            continue; // another name, or cancel
        // Reached only with an accepted file, so a cancelled dialog leaves the remembered folder
        // as it was.
        m_saveFolder = file.absolutePath();
        if (m_saveFolderTo)
            m_saveFolderTo(m_saveFolder);
        return file.absoluteFilePath();
    }
}
