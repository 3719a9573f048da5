#include "common/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QList>

namespace Gbk {

namespace {
// Opening a converter costs far more than converting a cell, so each thread keeps one of each. They are
// stateless: every call starts afresh, and a lead byte left at the end of a call is dropped.
QStringDecoder &decoder()
{
    static thread_local QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    return gbk;
}
QStringEncoder &encoder()
{
    static thread_local QStringEncoder gbk("GBK", QStringEncoder::Flag::Stateless);
    return gbk;
}
} // namespace

QString decode(QByteArrayView bytes)
{
    return decoder().decode(bytes);
}

QByteArray encode(const QString &text)
{
    return encoder().encode(text);
}

QByteArray encodeForHtml(const QString &text)
{
    // A character without a GBK form comes out as '?'; no byte of a two-byte character is '?', so the
    // number of '?' tells whether any was replaced.
    QByteArray out = encode(text);
    if (out.count('?') == text.count(u'?'))
        return out;
    out.clear();
    const auto codePoints = text.toUcs4();
    for (char32_t code : codePoints) {
        const QString one = QString::fromUcs4(&code, 1);
        const QByteArray bytes = encode(one);
        if (bytes == "?" && code != u'?')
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
