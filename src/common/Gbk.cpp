#include "common/Gbk.h"

#include "common/GbkCodec.h"

#include <QList>
#include <algorithm>

namespace Gbk {

QString decode(QByteArrayView bytes)
{
    return GbkCodec::toText(bytes);
}

QByteArray encode(const QString &text)
{
    return GbkCodec::fromText(text);
}

namespace {
// Unicode's default-ignorable characters: the converter drops them without a trace when GBK has no form.
bool isDefaultIgnorable(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5)
        || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF
        || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3)
        || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

bool hasDefaultIgnorable(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Characters beyond the first plane are looked at one by one (some are default-ignorable).
        if (c.isSurrogate())
            return true;
        // Most text, Chinese included, lies where no default-ignorable character is.
        if (u < 0xAD || (u > 0x3164 && u < 0xFE00))
            continue;
        if (isDefaultIgnorable(u))
            return true;
    }
    return false;
}
} // namespace

QByteArray encodeForHtml(const QString &text)
{
    // A character without a GBK form comes out as '?' (or, if default-ignorable, not at all); no byte of a
    // two-byte character is '?', so the number of '?' tells whether any was replaced.
    QByteArray out = encode(text);
    if (out.count('?') == text.count(u'?') && !hasDefaultIgnorable(text))
        return out;
    out.clear();
    const auto codePoints = text.toUcs4();
    for (char32_t code : codePoints) {
        const QString one = QString::fromUcs4(&code, 1);
        const QByteArray bytes = encode(one);
        if ((bytes == "?" && code != u'?') || bytes.isEmpty())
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

bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 32; });
}

} // namespace Gbk
