/*
 * Gives a folder's path in the encoding Qt uses for file names here.
 */
#include "export/CPath.h"

#include <QFile>

namespace CPath {

QByteArray ofFolder(const QString &existingFolder)
{
    return QFile::encodeName(existingFolder);
}

} // namespace CPath
