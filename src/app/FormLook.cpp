/*
 * Supplies the fonts, the window icon and the Chinese translation of Qt's own texts. The font
 * functions ask for Windows faces by name, and registerFontStandIns() tells Qt what to use where
 * those are missing. The translation needs the application object to exist first, as it becomes
 * the translator's owner.
 */
#include "app/FormLook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <QString>
#include <QStringList>

void registerFontStandIns()
{
    // The key must match the family name used in simSun13() exactly, or the list is not consulted
    // for that font.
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


QFont simSun13()
{
    // Sized in pixels, not points, so the text keeps fitting controls laid out in pixels whatever
    // the screen's DPI.
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(13);
    return font;
}

QFont nSimSun13()
{
    QFont font(QStringLiteral("新宋体"));
    font.setPixelSize(13);
    return font;
}

QFont msSansSerif11()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

QIcon makeWindowIcon()
{
    // The drawing rendered at each size the desktops ask for, so no size is scaled from another.
    QIcon icon;
    // Each size has its own resource, such as :/icons/vantorel-16.png for 16.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantorel-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool loadQtTranslations()
{
    // Held by unique_ptr so that it is deleted when neither folder has the file.
    auto translator = std::make_unique<QTranslator>();
    // Qt's own folder is tried first; the first file that loads ends the search.
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))}) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            // The application keeps it installed, and owns it, for its life.
            translator->setParent(QCoreApplication::instance());
            // release() gives up ownership here because the application, now the parent, deletes
            // the translator.
            return QCoreApplication::installTranslator(translator.release());
        }
    }
    return false;
}
