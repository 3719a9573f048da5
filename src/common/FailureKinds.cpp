/*
 * Maps a failure's kind to the way it is reported through one table, and flattens messages to a
 * single line.
 */
#include "common/FailureKinds.h"

#include <iterator>

namespace {

// The one table both faces read.
const FailureFace faces[] = {
    {ErrorKind::Other, ExitStatus::Failed, false},
    {ErrorKind::Usage, ExitStatus::Usage, false},
    {ErrorKind::Login, ExitStatus::LoginFailed, true},
    {ErrorKind::Network, ExitStatus::Network, false},
    {ErrorKind::PageContent, ExitStatus::Network, false},
    {ErrorKind::NotThreadPage, ExitStatus::NotThreadPage, true},
    {ErrorKind::Database, ExitStatus::Database, false},
    {ErrorKind::ThreadBusy, ExitStatus::ThreadBusy, true},
    {ErrorKind::File, ExitStatus::FileNotWritten, true},
};

} // namespace

const FailureFace &failureFace(ErrorKind kind)
{
    for (const FailureFace &face : faces) {
        if (face.kind == kind)
            return face;
    }
    // A kind without a row is reported like ErrorKind::Other, which must therefore stay the first
    // row.
    return faces[0];
}

QString oneLine(const QString &message)
{
    QString line = message;
    // The pair goes first; otherwise "a\r\nb" would get two blanks in place of one.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(u'\r', u' ');
    line.replace(u'\n', u' ');
    return line;
}
