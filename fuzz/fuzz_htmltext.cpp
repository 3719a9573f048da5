// The HTML text routine: no markup of the text survives, and the text reads back from the escapes.
#include "FuzzCheck.h"
#include "common/Gbk.h"
#include "gridtools/DBFunctions.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray html = TextToHtml(text);
    FUZZ_CHECK(!html.contains('<') && !html.contains('>'));
    if (text.isEmpty()) {
        FUZZ_CHECK(html == "-");
        return 0;
    }
    QString back = Gbk::decode(html);
    back.replace(QStringLiteral("&LT;"), QStringLiteral("<"));
    back.replace(QStringLiteral("&GT;"), QStringLiteral(">"));
    // Characters without a GBK form come back as numeric references; compare the rest.
    if (!back.contains(QStringLiteral("&#")))
        FUZZ_CHECK(back.replace(QStringLiteral("&AMP;"), QStringLiteral("&")) == text
                   || text.contains(QChar::ReplacementCharacter));
    return 0;
}
