#pragma once

#include <QByteArray>
#include <QString>

// A folder's path as the C library's fopen takes it, one file per system: the file-name encoding here; on
// Windows the ANSI code page's bytes where they name the folder, else its short (8.3) name, since fopen there
// cannot open a name the code page has no characters for (a user's temporary folder named in Chinese).
namespace CPath {

QByteArray ofFolder(const QString &existingFolder);

} // namespace CPath
