#pragma once

#include <QString>

namespace ErrorReport {

// The title the program shows on its message boxes: the program file's name without its folder,
// cut before its first full stop, every letter after the first in lower case.
QString applicationTitle(const QString &programFile);

// A full stop is added unless the message ends in a character at or below '.'.
QString withFullStop(const QString &message);

} // namespace ErrorReport
