#include "app/UserPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

QStringList DesktopPrompts::dialogNameFilters(const QString &filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
    return filters;
}

void DesktopPrompts::showError(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
}

void DesktopPrompts::showWarning(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

bool DesktopPrompts::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::question(parent, QString(), text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

std::optional<QString> DesktopPrompts::saveFileName(QWidget *parent, const QString &filter, const QString &defaultName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(dialogNameFilters(filter));
    dialog.selectFile(defaultName);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDefaultSuffix(QString());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
