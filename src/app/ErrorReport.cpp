/*
 * Makes the title and the closing punctuation of message boxes from plain strings.
 */
#include "app/ErrorReport.h"

#include <QFileInfo>

namespace ErrorReport {

QString applicationTitle(const QString &programFile)
{
    QString name = QFileInfo(programFile).fileName();
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    // "VANTOREL.EXE" is cut to "VANTOREL" and becomes "Vantorel".
    return name.left(1) + name.mid(1).toLower();
}

QString withFullStop(const QString &message)
{
    // The empty test goes first, since back() needs a character. "Done!" stays as it is because
    // '!' sorts below '.'.
    if (message.isEmpty() || message.back() <= QChar(u'.'))
        return message;
    return message + u'.';
}

} // namespace ErrorReport
