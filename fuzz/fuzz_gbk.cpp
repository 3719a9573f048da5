// The GBK helpers: trimming keeps two-byte characters, and text read from GBK goes back to the same text.
#include "FuzzCheck.h"
#include "common/Gbk.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray trimmed = Gbk::trimmed(bytes);
    FUZZ_CHECK(trimmed.isEmpty() || (static_cast<unsigned char>(trimmed.front()) > 32
                                     && static_cast<unsigned char>(trimmed.back()) > 32));
    FUZZ_CHECK(QByteArrayView(bytes).indexOf(trimmed) >= 0);

    const QString text = Gbk::decode(bytes);
    if (!text.contains(QChar::ReplacementCharacter) && !text.contains(QChar(0x1A))) {
        FUZZ_CHECK(Gbk::decode(Gbk::encode(text)) == text);
    }
    return 0;
}
