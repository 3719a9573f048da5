/*
 * Turns a folder's path into ANSI bytes, falling back on its short name when the code page cannot
 * spell it.
 */
#include "export/CPath.h"

#include <QDir>
#include <cwchar>
#include <string>
#include <windows.h>

namespace CPath {

QByteArray ofFolder(const QString &existingFolder)
{
    const QString native = QDir::toNativeSeparators(existingFolder);
    const QByteArray ansi = native.toLocal8Bit();
    // Characters the code page lacks do not survive the way there and back, so equality proves
    // that the bytes name this folder.
    if (QString::fromLocal8Bit(ansi) == native)
        return ansi;
    const auto *wide = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD length = GetShortPathNameW(wide, nullptr, 0);
    // Without a short name the lossy bytes are returned; the caller gets no sign of it.
    if (length == 0)
        return ansi;
    // The length asked for with a null buffer includes the terminating zero, which is cut off
    // again below.
    std::wstring shortName(length, L'\0');
    GetShortPathNameW(wide, shortName.data(), length);
    shortName.resize(wcslen(shortName.c_str()));
    return QString::fromStdWString(shortName).toLocal8Bit();
}

} // namespace CPath
