#include "common/GbkCodec.h"

#include <windows.h>

namespace GbkCodec {

namespace {
constexpr UINT gbkCodePage = 936;
constexpr char16_t replacement = u'\uFFFD';

UINT windowsCodePage(CodePage codePage)
{
    return codePage == CodePage::Gbk ? gbkCodePage : codePage == CodePage::Gb18030 ? 54936 : 950;
}

bool isLead(quint8 byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}
bool isTrail(quint8 byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// Decodes bytes whose two-byte characters are whole; false where the code page maps some of them to nothing.
bool decodeStrictly(QByteArrayView bytes, QString &text, UINT codePage)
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
    if (decodeStrictly(run, text, gbkCodePage))
        return;
    qsizetype i = 0;
    while (i < run.size()) {
        const qsizetype length = isLead(quint8(run[i])) ? 2 : 1;
        if (!decodeStrictly(run.sliced(i, length), text, gbkCodePage))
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
    const UINT page = windowsCodePage(codePage);
    const auto convert = [page](const QString &wideText, DWORD flags, const char *fallback) {
        const auto *wide = reinterpret_cast<const wchar_t *>(wideText.utf16());
        const int length = WideCharToMultiByte(page, flags, wide, int(wideText.size()), nullptr, 0, fallback, nullptr);
        QByteArray bytes(length, Qt::Uninitialized);
        WideCharToMultiByte(page, flags, wide, int(wideText.size()), bytes.data(), length, fallback, nullptr);
        return bytes;
    };
    // GB18030 has a form for every character; its converter takes no flags and no default character.
    if (codePage == CodePage::Gb18030)
        return convert(text, 0, nullptr);
    // Code pages 936 and 950 have nothing beyond the first plane: such a character is one '?', not one per half.
    QString plane = text;
    for (qsizetype i = 0; i + 1 < plane.size(); ++i) {
        if (plane[i].isHighSurrogate() && plane[i + 1].isLowSurrogate())
            plane.replace(i, 2, QStringLiteral("?"));
    }
    // No best fit: a character without a form becomes '?', never a look-alike.
    return convert(plane, WC_NO_BEST_FIT_CHARS, "?");
}

QByteArray fromText(const QString &text)
{
    return encodedIn(text, CodePage::Gbk);
}

} // namespace GbkCodec
