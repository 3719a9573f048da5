#include "common/GbkCodec.h"

#include <windows.h>

namespace GbkCodec {

namespace {
constexpr UINT gbkCodePage = 936;
constexpr char16_t replacement = u'\uFFFD';

bool isLead(quint8 byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}
bool isTrail(quint8 byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Decodes bytes whose two-byte characters are whole; false where the code page maps some of them to nothing.
bool decodeStrictly(QByteArrayView bytes, QString &text, UINT codePage = gbkCodePage)
{
    if (bytes.isEmpty())
        return true;
    const int wide = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                                         nullptr, 0);
    if (wide == 0)
        return false;
    const qsizetype start = text.size();
    text.resize(start + wide);
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(text.data() + start), wide);
    return true;
}

// A run of whole characters: in one call where all of it maps, else character by character, a character the
// code page has nothing for becoming one U+FFFD.
void decodeRun(QByteArrayView run, QString &text)
{
    if (decodeStrictly(run, text))
        return;
    qsizetype i = 0;
    while (i < run.size()) {
        const qsizetype length = isLead(quint8(run[i])) ? 2 : 1;
        if (!decodeStrictly(run.sliced(i, length), text))
            text.append(QChar(replacement));
        i += length;
    }
}
} // namespace

// Windows' converter reads a lead byte before a byte that cannot follow it as '?' and swallows that byte; the
// bytes are cut into runs of whole characters here, so a lone lead byte is one U+FFFD and the byte after it is
// read on its own, as the converter on every other system does.
QString toText(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = quint8(bytes[i]);
        if (!isLead(byte)) {
            ++i;
            continue;
        }
        if (i + 1 >= bytes.size()) // cut inside a character at the end: dropped
            break;
        if (isTrail(quint8(bytes[i + 1]))) {
            i += 2;
            continue;
        }
        decodeRun(bytes.sliced(runStart, i - runStart), text);
        text.append(QChar(replacement));
        runStart = ++i;
    }
    decodeRun(bytes.sliced(runStart, i - runStart), text);
    return text;
}

namespace {
UINT windowsCodePage(CodePage codePage)
{
    return codePage == CodePage::Gbk ? 936 : codePage == CodePage::Gb18030 ? 54936 : 950;
}
} // namespace

std::optional<QString> strictText(QByteArrayView bytes, CodePage codePage)
{
    if (bytes.isEmpty())
        return QString();
    const UINT page = windowsCodePage(codePage);
    QString text;
    if (!decodeStrictly(bytes, text, page))
        return std::nullopt;
    return text;
}

QByteArray encodedIn(const QString &text, CodePage codePage)
{
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const UINT page = windowsCodePage(codePage);
    // GB18030 takes no default character; every character has a form in it.
    const char *fallback = codePage == CodePage::Gb18030 ? nullptr : "?";
    const int length = WideCharToMultiByte(page, 0, wide, int(text.size()), nullptr, 0, fallback, nullptr);
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(page, 0, wide, int(text.size()), bytes.data(), length, fallback, nullptr);
    return bytes;
}

QByteArray fromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Code page 936 has nothing beyond the first plane: such a character is one '?', not one per half.
    QString plane = text;
    for (qsizetype i = 0; i + 1 < plane.size(); ++i) {
        if (plane[i].isHighSurrogate() && plane[i + 1].isLowSurrogate())
            plane.replace(i, 2, QStringLiteral("?"));
    }
    const auto *wide = reinterpret_cast<const wchar_t *>(plane.utf16());
    // No best fit: a character without a GBK form becomes '?', never a look-alike.
    const int length = WideCharToMultiByte(gbkCodePage, WC_NO_BEST_FIT_CHARS, wide, int(plane.size()), nullptr, 0,
                                           "?", nullptr);
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(gbkCodePage, WC_NO_BEST_FIT_CHARS, wide, int(plane.size()), bytes.data(), length, "?", nullptr);
    return bytes;
}

} // namespace GbkCodec
