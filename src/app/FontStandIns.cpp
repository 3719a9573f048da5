/*
 * Enters substitutes for three Windows faces in QFont's process-wide table, where fonts that name
 * those faces find them.
 */
#include "app/FontStandIns.h"

#include <QFont>
#include <QString>
#include <QStringList>

void registerFontStandIns()
{
    // The order is the preference: the same face under its English name first, then the Noto
    // faces, which also cover Chinese.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("新宋体"),
                               {QStringLiteral("NSimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans CJK SC")});
}

