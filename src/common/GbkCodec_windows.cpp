#include "common/GbkCodec.h"

#include <windows.h>

namespace GbkCodec {

namespace {
constexpr UINT gbkCodePage = 936;

// The length without a lead byte left alone at the end (a cut inside a two-byte character).
qsizetype wholeCharacters(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto byte = quint8(bytes[i]);
        if (byte >= 0x81 && byte <= 0xFE) {
            if (i + 1 >= bytes.size())
                return i;
            i += 2;
        } else {
            ++i;
        }
    }
    return bytes.size();
}
} // namespace

QString toText(QByteArrayView bytes)
{
    const int length = int(wholeCharacters(bytes));
    if (length == 0)
        return {};
    const int wide = MultiByteToWideChar(gbkCodePage, 0, bytes.data(), length, nullptr, 0);
    QString text(wide, Qt::Uninitialized);
    MultiByteToWideChar(gbkCodePage, 0, bytes.data(), length, reinterpret_cast<wchar_t *>(text.data()), wide);
    return text;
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
