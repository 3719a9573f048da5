#include "app/FormLook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>

void registerFontStandIns()
{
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
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x1f, 0x5f, 0xa8));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    painter.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 64, 64), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pixmap);
}


bool loadQtTranslations()
{
    auto translator = std::make_unique<QTranslator>();
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))}) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            // The application keeps it installed, and owns it, for its life.
            translator->setParent(QCoreApplication::instance());
            return QCoreApplication::installTranslator(translator.release());
        }
    }
    return false;
}
