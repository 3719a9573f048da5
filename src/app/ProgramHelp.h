#pragma once

#include <QString>
#include <QUrl>

// The program's help: where the instructions page is and what 关于 says.
namespace ProgramHelp {

// The help page installed beside the program.
inline QString helpPageFileName() { return QStringLiteral("vantorel-help.html"); }
// The home site followed by "article.asp?id=34", or, when the build names no home site, the help page beside
// the program.
QUrl instructionsAddress(const QString &programFile);
QString aboutText();

} // namespace ProgramHelp
