/*
 * Builds the message for a failed write by looking at the path again after the failure and
 * matching the system's text.
 */
#include "export/WriteFailure.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString reasonFor(const QString &path, const QString &systemText)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    // The order decides the answer: the folder is checked before the file, because a missing
    // folder would otherwise show up as a lack of permission.
    if (!folder.exists())
        return QStringLiteral("文件夹不存在");
    if (!folder.isDir())
        return QStringLiteral("路径中有同名的文件，不是文件夹");
    if (file.isDir())
        return QStringLiteral("这是一个文件夹");
    // These matches need the system's text in English; other wording falls through to the checks
    // below.
    if (systemText.contains(QStringLiteral("No space left"), Qt::CaseInsensitive)
        || systemText.contains(QStringLiteral("disk full"), Qt::CaseInsensitive))
        return QStringLiteral("磁盘已满");
    if (file.exists() && !file.isWritable())
        return QStringLiteral("文件是只读的，或正被别的程序使用");
    if (!folder.isWritable() || systemText.contains(QStringLiteral("Permission denied"), Qt::CaseInsensitive))
        return QStringLiteral("没有写入这个文件夹的权限");
    return systemText.isEmpty() ? QStringLiteral("未知错误") : systemText;
}

} // namespace

QString writeFailureText(const QString &path, const QString &systemText)
{
    return QStringLiteral("无法写入 ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
        + QStringLiteral("：") + reasonFor(path, systemText);
}
