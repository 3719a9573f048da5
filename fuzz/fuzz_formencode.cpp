// The form encoder: only safe bytes go out, and every value decodes back to itself.
#include "FuzzCheck.h"
#include "forum/HttpClient.h"

#include <cstdint>

namespace {
// Undoes the encoding of one value: '+' is a blank, '%' with two hex digits is one byte, and the
// rest stands for itself, so "a%3Db+c" gives "a=b c".
QByteArray decodeValue(const QByteArray &encoded)
{
    QByteArray plain;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '+') {
            plain += ' ';
        } else if (encoded[i] == '%') {
            // Both hex digits must lie within the value: "%41" passes with 2 < 3, a cut-off "%4"
            // fails with 2 < 2.
            FUZZ_CHECK(i + 2 < encoded.size());
            plain += char(encoded.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            plain += encoded[i];
        }
    }
    return plain;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Entries are separated by NUL bytes in the input; names stay free of '=', '&' and NUL.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    QList<QByteArray> lines;
    QList<QByteArray> values;
    for (int i = 0; i < parts.size(); ++i) {
        const QByteArray value = parts[i];
        values << value;
        lines << "n" + QByteArray::number(i) + "=" + value;
    }
    const QByteArray body = HttpClient::encodeFormBody(lines);
    for (char c : body) {
        const auto u = static_cast<unsigned char>(c);
        FUZZ_CHECK(u > 32 && u < 127);
    }
    QList<QByteArray> entries = body.split('&');
    // From two lines on the body must end with '&', so the split leaves an empty last entry, which
    // goes before the count. An empty input still makes one line, "n0=".
    if (lines.size() >= 2) {
        FUZZ_CHECK(body.endsWith('&'));
        entries.removeLast();
    }
    FUZZ_CHECK(entries.size() == values.size());
    for (int i = 0; i < entries.size(); ++i) {
        const qsizetype equals = entries[i].indexOf('=');
        // The first '=' ends the name; this also refuses an entry with no '=' (-1) or with no name
        // (0).
        FUZZ_CHECK(equals > 0);
        FUZZ_CHECK(decodeValue(entries[i].mid(equals + 1)) == values[i]);
    }
    return 0;
}
