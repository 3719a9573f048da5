/*
 * Gives the address of the instructions page, on the build's home site or else in the program's
 * own folder, and the about text with the build's version filled in.
 */
#include "app/ProgramHelp.h"

#include <QDir>
#include <QFileInfo>

namespace ProgramHelp {

QUrl instructionsAddress(const QString &programFile)
{
    const QString homeSite = QStringLiteral(VANTOREL_HOME_SITE);
    if (!homeSite.isEmpty())
        return QUrl(homeSite + QStringLiteral("article.asp?id=34"));
    return QUrl::fromLocalFile(QFileInfo(programFile).absoluteDir().filePath(helpPageFileName()));
}

QString aboutText()
{
    return QStringLiteral("Vantorel %1\n统计论坛帖子的回复：登录、读取页数、逐页统计、查询、排序和输出。\n"
                          "回复存在程序旁边的 data.mdb 中。")
        .arg(QStringLiteral(VANTOREL_VERSION));
}

} // namespace ProgramHelp
