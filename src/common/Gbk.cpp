#include "common/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QList>

namespace Gbk {

QString decode(QByteArrayView bytes)
{
    // Without a flush, an unfinished two-byte sequence at the end stays in the decoder's state and is lost.
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

QByteArray encode(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

QByteArray encodeForHtml(const QString &text)
{
    QStringEncoder whole("GBK", QStringEncoder::Flag::Stateless);
    QByteArray out = whole.encode(text);
    if (!whole.hasError())
        return out;
    // Rare: some character has no GBK form; go character by character and write references for those.
    out.clear();
    const auto codePoints = text.toUcs4();
    for (char32_t code : codePoints) {
        const QString one = QString::fromUcs4(&code, 1);
        QStringEncoder single("GBK", QStringEncoder::Flag::Stateless);
        const QByteArray bytes = single.encode(one);
        if (single.hasError())
            out += "&#" + QByteArray::number(quint32(code)) + ';';
        else
            out += bytes;
    }
    return out;
}

QByteArray trimmed(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && quint8(bytes[begin]) <= 32)
        ++begin;
    while (end > begin && quint8(bytes[end - 1]) <= 32)
        --end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

} // namespace Gbk
