#pragma once

#include <QFont>
#include <QIcon>

// The faces and the icon of the program's windows.
QFont simSun13();     // 宋体, 13 pixels
QFont nSimSun13();    // 新宋体, 13 pixels
QFont msSansSerif11(); // MS Sans Serif, 11 pixels
QIcon makeWindowIcon();

// Where the Windows faces the windows name (宋体, 新宋体, MS Sans Serif) are missing, similar installed faces
// stand in at the same pixel height. Process-wide: the program's entry (and anything else that shows the
// windows) calls it once, before the first window.
void registerFontStandIns();

// Qt's own texts (standard buttons, the file dialogs) in Chinese, like the program's: Qt's translation from
// where Qt keeps its translations, or from "translations" beside the program (the Windows zip). False where none
// is found; the texts stay English then.
bool loadQtTranslations();
