/*
 * Turns floors and public values into the text the draw's files carry, and wraps file saving so
 * that a failure comes back as an error naming the path.
 */
#include "stats/DrawText.h"

#include "export/TableFile.h"

#include <QDir>
#include <QIODevice>

namespace PublicDraw::Text {

QString floorsText(const std::vector<int> &floors)
{
    QStringList parts;
    for (const int floor : floors)
        parts << QString::number(floor);
    return parts.join(u' ');
}

QString digitsOf(const QString &value)
{
    QString digits;
    for (const QChar c : value) {
        // isDigit() would let other scripts' digits in; the number is read from 0-9 only.
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    return digits;
}

void writeWhole(const QString &path, const QByteArray &bytes)
{
    try {
        saveFileSafely(path, [&](QIODevice &out) { return out.write(bytes) == bytes.size(); });
    } catch (const AppError &error) {
        throw AppError(QStringLiteral("无法写入 %1：%2").arg(QDir::toNativeSeparators(path), error.message()), ErrorKind::File);
    }
}

} // namespace PublicDraw::Text
